/*
 * Keeps a bounded set of open connections and lends each to one holder at a time. build fills the
 * idle list up front; get takes from its end or opens a replacement when there is room, and the
 * destructor of PooledConnection puts the connection back and wakes a waiter. The state is shared
 * by pointer between pool copies and checked-out connections, so it outlives the pool object while
 * a connection is still out. Opening happens outside the mutex, with the slot counted beforehand.
 */
#include "db/pool.hpp"

#include <algorithm>
#include <thread>

#include "db/connection.hpp"
#include "error/error.hpp"

namespace tavlendo::db {

using error::AppError;
using Clock = std::chrono::steady_clock;

namespace detail {

// After build, path and settings are only read and need no lock; idle, total and last_error are
// guarded by the mutex.
struct PoolState {
  struct Idle {
    std::unique_ptr<Connection> conn;
    // Kept across check-outs, so max_lifetime measures the full age, while the time of return
    // restarts with each give-back.
    Clock::time_point created;
    Clock::time_point returned;
  };

  std::filesystem::path path;
  PoolSettings settings;
  std::mutex mutex;
  std::condition_variable available;
  std::vector<Idle> idle;
  size_t total = 0;  // open connections, checked out or idle, and openings under way
  std::optional<std::string> last_error;

  // Touches only path and settings, so get can call it unlocked. If the set-up throws, the
  // unique_ptr closes the new connection.
  std::unique_ptr<Connection> open_one() {
    auto conn = std::make_unique<Connection>(Connection::open(path));
    configure_connection(*conn, settings.busy_timeout);
    return conn;
  }

  AppError timeout_error() {
    std::string text = "timed out waiting for connection";
    if (last_error) text += ": " + *last_error;
    return AppError::pool(std::move(text));
  }
};

}  // namespace detail

namespace {
// Doubles up to one second: 10, 20, 40 and so on to 640, then 1000.
std::chrono::milliseconds next_backoff(std::chrono::milliseconds backoff) {
  return std::min(backoff * 2, std::chrono::milliseconds(1000));
}
}  // namespace

PooledConnection::PooledConnection(std::shared_ptr<detail::PoolState> pool, std::unique_ptr<Connection> conn,
                                   Clock::time_point created)
    : pool_(std::move(pool)), conn_(std::move(conn)), created_(created) {}

PooledConnection::PooledConnection(PooledConnection&& other) noexcept
    : pool_(std::move(other.pool_)), conn_(std::move(other.conn_)), created_(other.created_) {}

PooledConnection::~PooledConnection() {
  // A moved-from object has null pointers and gives nothing back.
  if (!pool_ || !conn_) return;
  std::lock_guard lock(pool_->mutex);
  pool_->idle.push_back({std::move(conn_), created_, Clock::now()});
  pool_->available.notify_one();
}

DbPool DbPool::build(const std::filesystem::path& path, PoolSettings settings) {
  auto state = std::make_shared<detail::PoolState>();
  state->path = path;
  state->settings = settings;
  const auto deadline = Clock::now() + settings.connection_timeout;
  auto backoff = std::chrono::milliseconds(10);
  // Like a pool whose smallest idle count is unset: all max_size connections are opened up front.
  while (state->idle.size() < settings.max_size) {
    try {
      auto conn = state->open_one();
      auto now = Clock::now();
      state->idle.push_back({std::move(conn), now, now});
      state->total = state->idle.size();
      state->last_error.reset();
    } catch (const AppError& e) {
      state->last_error = e.text();
      auto now = Clock::now();
      if (now >= deadline) throw state->timeout_error();
      // Capped at the time left, so the last attempt falls at the deadline. With a 200 ms limit
      // and instant failures the sleeps are about 10, 20, 40, 80 and then 50 ms.
      std::this_thread::sleep_for(std::min<Clock::duration>(backoff, deadline - now));
      backoff = next_backoff(backoff);
    }
  }
  return DbPool(std::move(state));
}

PooledConnection DbPool::get() const {
  auto& s = *state_;
  const auto deadline = Clock::now() + s.settings.connection_timeout;
  auto backoff = std::chrono::milliseconds(10);
  std::unique_lock lock(s.mutex);
  for (;;) {
    // Newest idle connection first; expired ones are closed, broken ones dropped.
    while (!s.idle.empty()) {
      auto entry = std::move(s.idle.back());
      s.idle.pop_back();
      auto now = Clock::now();
      bool expired = now - entry.created >= s.settings.max_lifetime || now - entry.returned >= s.settings.idle_timeout;
      bool valid = !expired;
      if (valid) {
        try {
          entry.conn->execute_batch("");
        } catch (const AppError&) {
          valid = false;
        }
      }
      if (!valid) {
        // Frees the slot; the connection itself closes when entry goes out of scope.
        --s.total;
        continue;
      }
      // Constructed directly in the caller's object, so no destructor runs here and tries to lock
      // the mutex already held.
      return PooledConnection(state_, std::move(entry.conn), entry.created);
    }

    auto wait_until = deadline;
    if (s.total < s.settings.max_size) {
      // Reserved before unlocking, otherwise several threads could see the same free slot and
      // together exceed max_size.
      ++s.total;
      lock.unlock();
      try {
        auto conn = s.open_one();
        lock.lock();
        s.last_error.reset();
        lock.unlock();
        return PooledConnection(state_, std::move(conn), Clock::now());
      } catch (const AppError& e) {
        lock.lock();
        --s.total;
        s.last_error = e.text();
        // Retry after the backoff, though a returned connection can end the wait sooner.
        wait_until = std::min(deadline, Clock::now() + backoff);
        backoff = next_backoff(backoff);
      }
    }
    if (Clock::now() >= deadline) throw s.timeout_error();
    // Releases the mutex while waiting; after any wake-up, even a spurious one, the loop looks at
    // the idle list again.
    s.available.wait_until(lock, wait_until);
  }
}

const PoolSettings& DbPool::settings() const { return state_->settings; }
const std::filesystem::path& DbPool::path() const { return state_->path; }

size_t DbPool::open_connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->total;
}

}  // namespace tavlendo::db

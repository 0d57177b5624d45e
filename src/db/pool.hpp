#pragma once
// DbPool: the shared, thread-safe pool of connections to the one application database. Copies of a
// DbPool share one pool. Each piece of database work checks out one connection for the duration of its
// statements; the connection goes back to the pool when its PooledConnection is destroyed.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace tavlendo::db {

struct PoolSettings {
  size_t max_size = 8;
  // How long a check-out (and the first build) waits for a usable connection before a Pool error.
  std::chrono::milliseconds connection_timeout{30'000};
  // How long a statement that meets a lock waits before failing (set on every new connection).
  std::chrono::milliseconds busy_timeout{5'000};
  std::chrono::milliseconds idle_timeout{600'000};
  std::chrono::milliseconds max_lifetime{1'800'000};
};

class DbPool;
namespace detail {
struct PoolState;
}

// A checked-out connection; gives it back when destroyed.
class PooledConnection {
 public:
  PooledConnection(PooledConnection&& other) noexcept;
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;
  ~PooledConnection();

  Connection& operator*() { return *conn_; }
  Connection* operator->() { return conn_.get(); }

 private:
  friend class DbPool;
  PooledConnection(std::shared_ptr<detail::PoolState> pool, std::unique_ptr<Connection> conn,
                   std::chrono::steady_clock::time_point created);
  std::shared_ptr<detail::PoolState> pool_;
  std::unique_ptr<Connection> conn_;
  std::chrono::steady_clock::time_point created_;
};

class DbPool {
 public:
  // Builds the pool: opens up to max_size connections on `path`, each set up by `configure_connection`
  // with the settings' busy timeout. When no connection can be opened within the connection timeout,
  // throws Pool "timed out waiting for connection: <last connection error>".
  static DbPool build(const std::filesystem::path& path, PoolSettings settings = {});

  // Checks out one connection, waiting up to the connection timeout for a free one. Throws Pool
  // "timed out waiting for connection" (with ": " and the last connection error when one was recorded).
  PooledConnection get() const;

  const PoolSettings& settings() const;
  const std::filesystem::path& path() const;
  // Connections open now (idle and checked out).
  size_t open_connections() const;

 private:
  explicit DbPool(std::shared_ptr<detail::PoolState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::PoolState> state_;
};

}  // namespace tavlendo::db

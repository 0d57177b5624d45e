#pragma once
// The window registry: documents queued for a window, the senders waiting for a window's answer, and
// the label of the window that was focused last. Three mutexes, never two held at once.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/poison_mutex.hpp"

namespace tavlendo::windows {

// How long a sender waits for the receiving window to confirm a hand-off.
inline constexpr std::chrono::seconds kHandoffWaitLimit{120};

// One queued document: the hand-off id, its meta JSON text (with "handoffId") and the document's bytes.
struct PendingHandoff {
  std::string id;
  std::string meta;
  std::vector<uint8_t> bytes;
};

namespace detail {
struct HandoffChannel {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<bool> value;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

// The sending end of a one-shot channel carrying the receiving window's answer. Dropping it unsent
// tells the waiting command that the receiving window is gone.
class HandoffSender {
 public:
  explicit HandoffSender(std::shared_ptr<detail::HandoffChannel> channel) : channel_(std::move(channel)) {}
  HandoffSender(HandoffSender&&) noexcept = default;
  HandoffSender& operator=(HandoffSender&& other) noexcept;
  ~HandoffSender() { drop(); }
  // Delivers the answer; true when a command was still waiting for it.
  bool send(bool ok) &&;

 private:
  void drop();
  std::shared_ptr<detail::HandoffChannel> channel_;
};

// The receiving end, held by the waiting command.
class HandoffReceiver {
 public:
  enum class Outcome { Opened, NotOpened, Closed, TimedOut };
  explicit HandoffReceiver(std::shared_ptr<detail::HandoffChannel> channel) : channel_(std::move(channel)) {}
  HandoffReceiver(HandoffReceiver&&) noexcept = default;
  ~HandoffReceiver();
  // Waits for the answer or the sender's drop until `deadline` (none: without limit).
  Outcome wait(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

 private:
  std::shared_ptr<detail::HandoffChannel> channel_;
};

class Windows {
 public:
  // What cancel_handoff found under the waiters lock.
  enum class Cancelled { Waiter, NoWaiter, Unknown };

  explicit Windows(std::chrono::steady_clock::duration wait_limit = kHandoffWaitLimit) : wait_limit_(wait_limit) {}

  // Registers a waiter for the hand-off's id (an earlier waiter of that id is dropped, ending its
  // command with "closed"), then queues the document for `label`. Returns the receiving end. Throws
  // "windows.error.open" when a lock is poisoned.
  HandoffReceiver enqueue_handoff(const std::string& label, PendingHandoff handoff);
  // Withdraws every queued document of this id and its waiter. Unknown when the waiters lock is poisoned.
  Cancelled cancel_handoff(const std::string& id);
  void set_focused(const std::string& label);
  // A destroyed window: drops its queue, the waiters it was to answer, and the last focused label when
  // it names this window.
  void forget(const std::string& label);
  // The oldest document queued for `label`, removed from the queue; none when nothing waits (or the
  // lock is poisoned).
  std::optional<PendingHandoff> take(const std::string& label);
  // Answers the waiter of `id` when `label` is the window it waits for; true when the answer reached a
  // command that was still waiting.
  bool finish(const std::string& label, const std::string& id, bool ok);
  // The last focused label; none when unset or the lock is poisoned.
  std::optional<std::string> last_focused();

  std::chrono::steady_clock::duration wait_limit() const { return wait_limit_; }

 private:
  friend struct WindowsTestAccess;
  struct Waiter {
    std::string label;
    HandoffSender reply;
  };
  std::chrono::steady_clock::duration wait_limit_;
  util::PoisonMutex<std::optional<std::string>> last_focused_;
  util::PoisonMutex<std::map<std::string, std::deque<PendingHandoff>>> pending_;
  util::PoisonMutex<std::map<std::string, Waiter>> waiters_;
};

}  // namespace tavlendo::windows

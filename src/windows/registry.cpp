/*
 * Hands documents from one window to another and carries the answer back. enqueue_handoff
 * registers a waiter and queues the document, the receiving window takes it and reports through
 * finish, and the one-shot channel wakes the command blocked in wait. Each registry map is used
 * under its own lock, and a poisoned lock counts as unreadable state. Senders are moved out of the
 * waiters map first and dropped or answered after its lock is released, since both take the
 * channel's mutex.
 */
#include "windows/registry.hpp"

#include "error/error.hpp"

namespace tavlendo::windows {

using error::AppError;

HandoffSender& HandoffSender::operator=(HandoffSender&& other) noexcept {
  if (this != &other) {
    drop();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

bool HandoffSender::send(bool ok) && {
  // Emptying the member makes the destructor's later drop() do nothing, so an answer is sent at
  // most once.
  auto channel = std::move(channel_);
  if (!channel) return false;
  std::lock_guard lock(channel->mutex);
  channel->sender_gone = true;
  if (channel->receiver_gone) return false;
  channel->value = ok;
  channel->changed.notify_all();
  return true;
}

void HandoffSender::drop() {
  auto channel = std::move(channel_);
  if (!channel) return;
  std::lock_guard lock(channel->mutex);
  channel->sender_gone = true;
  channel->changed.notify_all();
}

HandoffReceiver::~HandoffReceiver() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->receiver_gone = true;
}

HandoffReceiver::Outcome HandoffReceiver::wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(channel_->mutex);
  // Sending also sets sender_gone, so after the wait the value is looked at first; only a missing
  // value means the sender was dropped unsent.
  auto settled = [&] { return channel_->value.has_value() || channel_->sender_gone; };
  if (deadline) {
    if (!channel_->changed.wait_until(lock, *deadline, settled)) return Outcome::TimedOut;
  } else {
    channel_->changed.wait(lock, settled);
  }
  if (!channel_->value) return Outcome::Closed;
  return *channel_->value ? Outcome::Opened : Outcome::NotOpened;
}

// The waiter is registered before the document is queued: a window that takes the document at once
// and calls finish must already find it. Both steps use the same id, which is the key of the
// waiters map.
HandoffReceiver Windows::enqueue_handoff(const std::string& label, PendingHandoff handoff) {
  auto channel = std::make_shared<detail::HandoffChannel>();
  HandoffReceiver receiver(channel);
  std::optional<HandoffSender> replaced;  // dropped after the lock is released
  bool registered = false;
  {
    auto waiters = waiters_.lock();
    if (!waiters_.poisoned()) {
      auto it = waiters->find(handoff.id);
      if (it != waiters->end()) {
        replaced.emplace(std::move(it->second.reply));
        waiters->erase(it);
      }
      waiters->emplace(handoff.id, Waiter{label, HandoffSender(channel)});
      registered = true;
    }
  }
  replaced.reset();
  if (!registered) throw AppError::localized(AppError::general("ウィンドウの状態を読めませんでした"), "windows.error.open");
  // Copied because `handoff` is moved into the queue below, while a failure still needs the id.
  std::string id = handoff.id;
  bool queued = false;
  {
    auto pending = pending_.lock();
    if (!pending_.poisoned()) {
      (*pending)[label].push_back(std::move(handoff));
      queued = true;
    }
  }
  if (!queued) {
    // Removes the waiter registered above, which would otherwise stay for a document that was
    // never queued.
    cancel_handoff(id);
    throw AppError::localized(AppError::general("ウィンドウの状態を読めませんでした"), "windows.error.open");
  }
  return receiver;
}

Windows::Cancelled Windows::cancel_handoff(const std::string& id) {
  {
    auto pending = pending_.lock();
    if (!pending_.poisoned()) {
      for (auto it = pending->begin(); it != pending->end();) {
        auto& queue = it->second;
        std::erase_if(queue, [&](const PendingHandoff& h) { return h.id == id; });
        // Empty queues are erased, never kept: take() reads front() without checking the size.
        it = queue.empty() ? pending->erase(it) : std::next(it);
      }
    }
  }
  std::optional<HandoffSender> removed;
  Cancelled result = Cancelled::NoWaiter;
  {
    auto waiters = waiters_.lock();
    // The queued documents may already be gone here; Unknown says only that the waiter could not
    // be looked up.
    if (waiters_.poisoned()) return Cancelled::Unknown;
    auto it = waiters->find(id);
    if (it != waiters->end()) {
      removed.emplace(std::move(it->second.reply));
      waiters->erase(it);
      result = Cancelled::Waiter;
    }
  }
  return result;
}

void Windows::set_focused(const std::string& label) {
  auto focused = last_focused_.lock();
  if (!last_focused_.poisoned()) *focused = label;
}

void Windows::forget(const std::string& label) {
  {
    auto pending = pending_.lock();
    if (!pending_.poisoned()) pending->erase(label);
  }
  std::vector<HandoffSender> dropped;  // their commands end with "closed" once the lock is released
  {
    auto waiters = waiters_.lock();
    if (!waiters_.poisoned()) {
      for (auto it = waiters->begin(); it != waiters->end();) {
        if (it->second.label == label) {
          dropped.push_back(std::move(it->second.reply));
          it = waiters->erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  dropped.clear();
  auto focused = last_focused_.lock();
  if (!last_focused_.poisoned() && *focused == label) focused->reset();
}

std::optional<PendingHandoff> Windows::take(const std::string& label) {
  auto pending = pending_.lock();
  if (pending_.poisoned()) return std::nullopt;
  auto it = pending->find(label);
  if (it == pending->end()) return std::nullopt;
  PendingHandoff first = std::move(it->second.front());
  it->second.pop_front();
  if (it->second.empty()) pending->erase(it);
  return first;
}

bool Windows::finish(const std::string& label, const std::string& id, bool ok) {
  std::optional<HandoffSender> reply;
  {
    auto waiters = waiters_.lock();
    if (waiters_.poisoned()) return false;
    auto it = waiters->find(id);
    // An answer from a window other than the one addressed leaves the waiter in place, so the
    // right window can still answer.
    if (it == waiters->end() || it->second.label != label) return false;
    reply.emplace(std::move(it->second.reply));
    waiters->erase(it);
  }
  // False when the waiting command has already given up and destroyed its receiver, for example
  // after a timeout.
  return std::move(*reply).send(ok);
}

std::optional<std::string> Windows::last_focused() {
  auto focused = last_focused_.lock();
  if (last_focused_.poisoned()) return std::nullopt;
  return *focused;
}

}  // namespace tavlendo::windows

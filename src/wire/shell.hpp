#pragma once
// What commands need of the desktop shell (the application handle): the managed state, events to a
// window, the list of windows, the opener and the clipboard. The GTK shell implements it; FakeShell
// serves the tests.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wire/call.hpp"
#include "wire/state.hpp"
#include "platform/clipboard.hpp"
#include "platform/opener.hpp"

namespace tavlendo::wire {

class Shell {
 public:
  virtual ~Shell() = default;
  // The registered application state; null until the setup step registered it.
  virtual std::shared_ptr<AppState> state() const = 0;
  virtual void manage_state(std::shared_ptr<AppState> state) = 0;
  // Dispatches the event to one window (a DOM CustomEvent with `payload_json` as detail). Thread-safe.
  // Returns false when no window has that label.
  virtual bool emit_to(const std::string& label, const std::string& event, const std::string& payload_json) = 0;
  // Labels of the open windows.
  virtual std::vector<std::string> window_labels() const = 0;
  virtual platform::Opener& opener() = 0;
  // The system clipboard; its calls block the calling thread and must not run on the main thread.
  virtual platform::Clipboard& clipboard() = 0;
};

// An in-memory shell: records events, holds a list of window labels and a fake opener.
class FakeShell : public Shell {
 public:
  struct Event {
    std::string label, name, payload;
  };

  std::shared_ptr<AppState> state() const override {
    std::lock_guard lock(mutex_);
    return state_;
  }
  void manage_state(std::shared_ptr<AppState> state) override {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
  }
  bool emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override {
    std::lock_guard lock(mutex_);
    for (const auto& w : windows) {
      if (w == label) {
        events.push_back({label, event, payload_json});
        return true;
      }
    }
    return false;
  }
  std::vector<std::string> window_labels() const override {
    std::lock_guard lock(mutex_);
    return windows;
  }
  platform::Opener& opener() override { return fake_opener; }
  platform::Clipboard& clipboard() override { return fake_clipboard; }

  std::vector<std::string> windows{"main"};
  std::vector<Event> events;
  platform::FakeOpener fake_opener;
  platform::FakeClipboard fake_clipboard;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<AppState> state_;
};

// A command's entry in the command table: it answers the call or hands it to a task.
using Handler = void (*)(Shell& shell, Call call);

}  // namespace tavlendo::wire

// The window commands through the command table, with the fake shell standing in for the desktop: a
// hand-off's whole life from the sending window's command to the receiving window's answer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"
#include "lib/dispatch_test_support.hpp"
#include "ipc/ipc.hpp"
#include "lib/run.hpp"
#include "windows/handoff.hpp"
#include "windows/registry.hpp"
#include "windows/test_support.hpp"

namespace tavlendo::lib {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The second rectangle is the work area, 40 units shorter than the screen; new windows are fitted
// into its height of 1040.
const wire::Monitor kScreen{std::nullopt, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0};

// Both ends of a hand-off on one fake desktop: `open` plays the sending window, `take` and
// `finish` the receiving one. The destruction callback captures `this`, so a Desk must stay where
// it was built and not be copied or moved.
struct Desk {
  wire::FakeShell shell;
  std::shared_ptr<windows::Windows> registry;
  // Test windows are labelled "w-…" like the ones the command creates, so new_window needs this
  // set to tell them apart.
  std::set<std::string> arranged;  // windows the test made

  // `limit` is how long a sender waits for the confirmation. The default of two minutes keeps it
  // out of the way; tests about the limit pass a short one.
  explicit Desk(std::chrono::milliseconds limit = 120s) : registry(std::make_shared<windows::Windows>(limit)) {
    // The shell and the test hold the same registry object, so a test can reach the state that the
    // commands use.
    shell.manage(registry);
    shell.monitor_list = {kScreen};
    shell.windows = {window("main", {100, 80, 1200, 800})};
    // The GTK shell reports a destroyed window as a window event.
    shell.on_destroyed = [this](const std::string& label) { on_window_event(shell, label, wire::WindowEvent::Destroyed); };
  }
  // Outer and inner size are equal, as for a window without a frame, and monitor 0 is kScreen.
  static wire::FakeShell::Window window(std::string label, wire::Rect outer) {
    return {.label = std::move(label), .outer = outer, .inner = {outer.width, outer.height}, .monitor = 0};
  }
  // The label is recorded before it is moved into the window. The shell's lock is taken because a
  // command still running may be reading the window list.
  void add_window(std::string label, wire::Rect outer) {
    arranged.insert(label);
    auto lock = shell.lock();
    shell.windows.push_back(window(std::move(label), outer));
  }

  // Returns before the answer exists: open_doc_window answers only after the other window has
  // acted, and the test has to play that window meanwhile. The promise is shared with the resolver
  // so that it outlives this function.
  std::future<wire::Reply> call(const std::string& window, std::string name,
                                std::variant<std::string, std::vector<uint8_t>> body = std::string("{}"),
                                std::vector<wire::Header> headers = {}) {
    auto answered = std::make_shared<std::promise<wire::Reply>>();
    auto future = answered->get_future();
    wire::Call c;
    c.name = std::move(name);
    c.window = window;
    c.body = std::move(body);
    c.headers = std::move(headers);
    c.resolver = wire::Resolver([answered](wire::Reply r) { answered->set_value(std::move(r)); });
    EXPECT_TRUE(invoke_handler(shell, std::move(c)));
    return future;
  }
  // For commands that answer inside invoke_handler. A late answer is reported as a failure, but
  // get() still waits for it.
  wire::Reply now(const std::string& window, std::string name, std::string body = "{}") {
    auto f = call(window, std::move(name), std::move(body));
    EXPECT_EQ(f.wait_for(0s), std::future_status::ready) << "a synchronous command answers at once";
    return f.get();
  }
  // Place "side" asks for a new window beside the sender, "cursor" for whichever window lies under
  // the cursor. Other tests write the header name in lower case, and both spellings are found.
  std::future<wire::Reply> open(const std::string& from, const std::string& place, const std::string& id,
                                std::vector<uint8_t> bytes = {'%', 'P', 'D', 'F'}, json meta = {{"name", "a.pdf"}}) {
    json header = {{"meta", meta}, {"place", place}, {"id", id}};
    return call(from, "open_doc_window", std::move(bytes), {{"X-Window-Meta", testing::encode(header.dump())}});
  }
  // The receiving window's side: the taken hand-off as {meta, bytes}, or nothing.
  std::optional<std::pair<json, std::vector<uint8_t>>> take(const std::string& window) {
    // An empty queue answers zero bytes, which is too short to hold a length prefix, so the read
    // fails and the result is nothing. Taking removes the hand-off from the queue but does not
    // confirm it.
    auto reply = now(window, "take_handoff");
    EXPECT_EQ(reply.kind, wire::Reply::Kind::Raw);
    ipc::LengthPrefixed parts;
    if (!ipc::read_length_prefixed(reply.bytes, parts)) return std::nullopt;
    return std::make_pair(json::parse(parts.json_text), std::vector<uint8_t>(parts.payload.begin(), parts.payload.end()));
  }
  // True only if a sender was still waiting for this id and `window` is its receiver. An unknown
  // id, another window or a hand-off that has ended gives false.
  bool finish(const std::string& window, const std::string& id, bool ok) {
    return now(window, "finish_handoff", json{{"id", id}, {"ok", ok}}.dump()).json == "true";
  }
  // The label of the first new document window, once the command has created it.
  std::string new_window() {
    // The command creates its window while the test runs on, so the list is polled, with 500 * 5
    // ms = 2.5 s of sleep at most.
    for (int i = 0; i < 500; ++i) {
      for (const auto& label : shell.window_labels()) {
        if (label.rfind("w-", 0) == 0 && !arranged.count(label)) return label;
      }
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "no new window";
    return "";
  }
  // Waits until something is queued for `window` and takes it.
  std::pair<json, std::vector<uint8_t>> take_when_queued(const std::string& window) {
    // A take that finds nothing changes nothing, so it can be repeated until the document arrives,
    // within the same 2.5 s.
    for (int i = 0; i < 500; ++i) {
      if (auto taken = take(window)) return *taken;
      std::this_thread::sleep_for(5ms);
    }
    ADD_FAILURE() << "nothing queued for " << window;
    return {};
  }
};

// A reply that is no rejection comes back as "answered …", so a failed comparison prints what
// arrived. A rejection whose payload is no object is returned as its JSON text.
std::string error_key(const wire::Reply& reply) {
  if (reply.kind != wire::Reply::Kind::Reject) return "answered " + reply.json;
  auto payload = json::parse(reply.json);
  return payload.is_object() ? payload["messageKey"].get<std::string>() : payload.dump();
}

TEST(HandoffCommands, SideOpensANewWindowAndAnswersAfterTheConfirmation) {
  Desk desk;
  auto sent = desk.open("main", "side", "id-1");
  std::string label = desk.new_window();
  EXPECT_TRUE(std::regex_match(label, std::regex("w-[0-9a-f]{12}")));
  auto [meta, bytes] = desk.take_when_queued(label);
  EXPECT_EQ(meta, (json{{"handoffId", "id-1"}, {"name", "a.pdf"}}));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'%', 'P', 'D', 'F'}));
  // The sender must still be waiting here: the receiver has the bytes but may yet fail to open
  // them.
  EXPECT_EQ(sent.wait_for(50ms), std::future_status::timeout) << "taking is no confirmation";
  EXPECT_TRUE(desk.finish(label, "id-1", true));
  auto reply = sent.get();
  EXPECT_EQ(reply.json, "{\"label\":\"" + label + "\",\"merged\":false}");
  // The new window copies the sender's size and sits 40 units right and down of it: (100, 80)
  // becomes (140, 120). It is placed and sized before it is shown.
  EXPECT_EQ(desk.shell.operations_done(),
            (std::vector<std::string>{"create " + label, "set_position " + label + " 140 120",
                                      "set_size " + label + " 1200 800", "show " + label, "focus " + label}));
  EXPECT_TRUE(desk.shell.events_sent().empty()) << "a new window gets no event";
  EXPECT_EQ(windows::files_target_window(desk.shell), label) << "the receiving window is the last focused";
  EXPECT_FALSE(desk.take(label)) << "nothing left";
}

TEST(HandoffCommands, CursorOverAnotherWindowHandsTheDocumentIntoIt) {
  Desk desk;
  desk.add_window("w-other", {1300, 100, 500, 500});
  // No command is running yet, so the window is changed without the shell's lock; the later change
  // takes it. The cursor lies inside w-other (1300 to 1800, 100 to 600) and outside main, which
  // ends at x = 1300.
  desk.shell.windows.back().minimized = true;
  desk.shell.cursor = wire::CursorPosition{1400.5, 200.5};
  // Minimized: passed over, a new window opens at the cursor.
  auto first = desk.open("main", "cursor", "a");
  std::string label = desk.new_window();
  desk.take_when_queued(label);
  ASSERT_TRUE(desk.finish(label, "a", true));
  EXPECT_EQ(error_key(first.get()), "answered {\"label\":\"" + label + "\",\"merged\":false}");
  // Removes the first hand-off's window so that windows.back() is w-other again.
  desk.shell.destroy(label);

  { auto lock = desk.shell.lock(); desk.shell.windows.back().minimized = false; }
  auto sent = desk.open("main", "cursor", "b");
  auto [meta, bytes] = desk.take_when_queued("w-other");
  EXPECT_EQ(meta["handoffId"], "b");
  ASSERT_TRUE(desk.finish("w-other", "b", true));
  EXPECT_EQ(sent.get().json, "{\"label\":\"w-other\",\"merged\":true}");
  // Only the second hand-off sent an event. Its payload is null: it merely tells the existing
  // window to fetch the document with take_handoff.
  auto events = desk.shell.events_sent();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].label, "w-other");
  EXPECT_EQ(events[0].name, "tv-handoff");
  EXPECT_EQ(events[0].payload, "null");
  auto ops = desk.shell.operations_done();
  // Earlier entries belong to the first hand-off, so only the last two are compared. The window is
  // unminimized even though it was not minimized.
  EXPECT_EQ(std::vector<std::string>(ops.end() - 2, ops.end()),
            (std::vector<std::string>{"unminimize w-other", "focus w-other"}));
  EXPECT_EQ(windows::files_target_window(desk.shell), "w-other");
}

TEST(HandoffCommands, CursorOverTheCallingWindowOpensANewOne) {
  Desk desk;
  desk.shell.cursor = wire::CursorPosition{300, 300};
  auto sent = desk.open("main", "cursor", "c");
  std::string label = desk.new_window();
  desk.take_when_queued(label);
  ASSERT_TRUE(desk.finish(label, "c", true));
  EXPECT_EQ(sent.get().json, "{\"label\":\"" + label + "\",\"merged\":false}");
  // Under the cursor (300 - 160, 300 - 16), then raised to fit the work area's height.
  EXPECT_EQ(desk.shell.operations_done()[1], "set_position " + label + " 140 240");
}

TEST(HandoffCommands, EndsOfAHandoff) {
  struct Row {
    const char* name;
    // Runs once the new window exists and plays the receiving side; doing nothing stands for a
    // window that never answers.
    std::function<void(Desk&, const std::string& label)> receiver;
    std::string expected;
  };
  const Row rows[] = {
      {"the receiving window could not open it",
       [](Desk& d, const std::string& l) {
         d.take_when_queued(l);
         EXPECT_TRUE(d.finish(l, "h", false));
       },
       "windows.error.notOpened"},
      {"the receiving window was destroyed", [](Desk& d, const std::string& l) { d.shell.destroy(l); },
       "windows.error.closed"},
      {"the receiving window never answered", [](Desk&, const std::string&) {}, "windows.error.timeout"},
      {"an answer from another window changes nothing",
       [](Desk& d, const std::string& l) {
         d.take_when_queued(l);
         // "main" is the sender, not the receiver. Its answer is refused and the hand-off stays
         // open until the limit ends it.
         EXPECT_FALSE(d.finish("main", "h", true));
       },
       "windows.error.timeout"},
  };
  for (const auto& row : rows) {
    // A fresh desk for each row, so the id "h" can be reused. The 400 ms limit makes the timeout
    // rows end quickly.
    Desk desk(400ms);
    auto started = std::chrono::steady_clock::now();
    auto sent = desk.open("main", "side", "h");
    std::string label = desk.new_window();
    row.receiver(desk, label);
    EXPECT_EQ(error_key(sent.get()), row.expected) << row.name;
    // Destruction has to end the wait by itself: under 300 ms in all, window creation included,
    // while the limit would take 400.
    if (row.expected == "windows.error.closed") {
      EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms) << "at once, not at the limit";
    }
    // Two rows never took the document, so for them this shows that the end of the command also
    // emptied the queue.
    EXPECT_FALSE(desk.take(label)) << row.name << ": the document is withdrawn";
    EXPECT_FALSE(desk.finish(label, "h", true)) << row.name << ": nobody waits any more";
  }
}

TEST(HandoffCommands, ALaterRequestWithTheSameIdEndsTheEarlierCommand) {
  Desk desk;
  desk.add_window("w-other", {1300, 100, 500, 500});
  desk.shell.cursor = wire::CursorPosition{1400, 200};
  auto earlier = desk.open("main", "cursor", "same");
  // Taking the first document proves that its command is registered before the second request
  // arrives with the same id.
  desk.take_when_queued("w-other");
  auto later = desk.open("main", "cursor", "same");
  // The limit is two minutes here, so this end comes from the second request and not from the time
  // running out.
  EXPECT_EQ(error_key(earlier.get()), "windows.error.closed");
  desk.take_when_queued("w-other");
  ASSERT_TRUE(desk.finish("w-other", "same", true));
  EXPECT_EQ(later.get().json, "{\"label\":\"w-other\",\"merged\":true}");
}

TEST(HandoffCommands, APoisonedRegistryEndsTheWaitSoonAfterTheLimit) {
  Desk desk(100ms);
  desk.add_window("w-other", {1300, 100, 500, 500});
  desk.shell.cursor = wire::CursorPosition{1400, 200};
  auto sent = desk.open("main", "cursor", "p");
  // Once the document has been taken, the command has nothing left but its wait, which is the
  // state to be disturbed.
  desk.take_when_queued("w-other");
  windows::WindowsTestAccess::poison_waiters(*desk.registry);
  // Five seconds is a generous ceiling over the 100 ms limit. The sender gets the ordinary timeout
  // error, not one of its own.
  ASSERT_EQ(sent.wait_for(5s), std::future_status::ready) << "the command still waits";
  EXPECT_EQ(error_key(sent.get()), "windows.error.timeout");
}

TEST(HandoffCommands, TheLimitOfEightWindowsHoldsForNewWindowsOnly) {
  Desk desk;
  // Seven windows and main make eight, so a ninth is refused.
  for (int i = 1; i < 8; ++i) desk.add_window("w-" + std::to_string(i), {1300, 100, 500, 500});
  auto refused = desk.open("main", "side", "x").get();
  ASSERT_EQ(refused.kind, wire::Reply::Kind::Reject);
  EXPECT_EQ(json::parse(refused.json),
            (json{{"code", "general"}, {"message", "ウィンドウは 8 個まで開けます。使っていないウィンドウを閉じてください"},
                  {"messageKey", "windows.error.limit"}, {"messageParams", {{"max", 8}}}}));
  desk.shell.cursor = wire::CursorPosition{1400, 200};
  // A hand-off into an existing window adds none, so it passes at the limit. All seven lie under
  // the cursor at the same place, and w-1, the first in the list, receives the document.
  auto sent = desk.open("main", "cursor", "y");
  desk.take_when_queued("w-1");
  ASSERT_TRUE(desk.finish("w-1", "y", true));
  EXPECT_EQ(sent.get().json, "{\"label\":\"w-1\",\"merged\":true}");
}

TEST(HandoffCommands, AFailedWindowWithdrawsTheDocumentAndTheWindow) {
  Desk desk;
  // Showing comes after creating, placing and sizing, so a hidden window already exists when this
  // step fails and has to be removed again.
  desk.shell.failing = {"show"};
  auto reply = desk.open("main", "side", "z").get();
  EXPECT_EQ(error_key(reply), "windows.error.open");
  EXPECT_EQ(desk.shell.window_labels(), std::vector<std::string>{"main"}) << "the hidden window is destroyed";
  EXPECT_EQ(windows::files_target_window(desk.shell), "main");
}

TEST(HandoffCommands, RequestErrorsComeBeforeAnything) {
  Desk desk;
  EXPECT_EQ(error_key(desk.call("main", "open_doc_window", std::vector<uint8_t>{}).get()),
            "native.command.headerMissing");
  // Valid JSON without `place`: the header is found but cannot be read as a request, which gives a
  // different error from a missing header.
  json no_place = {{"meta", json::object()}, {"id", "x"}};
  auto invalid = desk.call("main", "open_doc_window", std::vector<uint8_t>{},
                           {{"x-window-meta", testing::encode(no_place.dump())}})
                     .get();
  EXPECT_EQ(error_key(invalid), "native.command.headerInvalid");
  EXPECT_EQ(json::parse(invalid.json)["messageParams"]["name"], "x-window-meta");
  // The underscore makes the id unacceptable, while letters, digits and hyphens pass elsewhere. As
  // with the header errors, no window may have been created by then.
  EXPECT_EQ(error_key(desk.open("main", "side", "bad_id").get()), "windows.error.open");
  EXPECT_EQ(desk.shell.window_labels(), std::vector<std::string>{"main"});
  EXPECT_TRUE(desk.shell.operations_done().empty());
}

TEST(HandoffCommands, AnEmptyBodyIsAnEmptyDocument) {
  Desk desk;
  // The body is JSON text here, not raw bytes. It is not passed on as content: the receiver gets
  // zero bytes and the hand-off still completes.
  auto sent = desk.call("main", "open_doc_window", std::string("{}"),
                        {{"x-window-meta", testing::encode(R"({"meta":{},"place":"side","id":"e"})")}});
  std::string label = desk.new_window();
  auto [meta, bytes] = desk.take_when_queued(label);
  EXPECT_TRUE(bytes.empty());
  ASSERT_TRUE(desk.finish(label, "e", true));
  EXPECT_EQ(sent.get().kind, wire::Reply::Kind::Json);
}

TEST(WindowCommands, TakeWithNothingQueuedAnswersZeroBytes) {
  Desk desk;
  auto reply = desk.now("main", "take_handoff");
  EXPECT_EQ(reply.kind, wire::Reply::Kind::Raw);
  EXPECT_TRUE(reply.bytes.empty());
  // An unknown id is an ordinary "false", since the sender may have given up already. Leaving out
  // `ok` is a malformed request and is rejected.
  EXPECT_EQ(desk.now("main", "finish_handoff", R"({"id":"nothing","ok":true})").json, "false");
  EXPECT_EQ(desk.now("main", "finish_handoff", R"({"id":"x"})").kind, wire::Reply::Kind::Reject);
}

TEST(WindowCommands, OtherWindowCount) {
  Desk desk;
  EXPECT_EQ(desk.now("main", "other_window_count").json, "0");
  desk.add_window("w-1", {0, 0, 800, 600});
  desk.add_window("w-2", {0, 0, 800, 600});
  // Three windows exist, and the caller is left out of the count whichever one asks.
  EXPECT_EQ(desk.now("main", "other_window_count").json, "2");
  EXPECT_EQ(desk.now("w-1", "other_window_count").json, "2");
}

TEST(WindowCommands, WithoutTheRegistryTheCommandsAreRefusedAndEventsIgnored) {
  wire::FakeShell shell;
  // Without a managed registry there is nowhere to record the focus, so the event must pass
  // without effect.
  on_window_event(shell, "main", wire::WindowEvent::Focused);
  wire::Call c;
  c.name = "take_handoff";
  c.window = "main";
  std::optional<wire::Reply> reply;
  c.resolver = wire::Resolver([&](wire::Reply r) { reply = std::move(r); });
  // take_handoff answers before invoke_handler returns, so `reply` can be checked right after it
  // without waiting.
  invoke_handler(shell, std::move(c));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, wire::Reply::Kind::Reject);
  EXPECT_EQ(windows::files_target_window(shell), "main");
}

TEST(WindowEvents, FocusAndDestructionChooseTheSecondLaunchsWindow) {
  Desk desk;
  desk.add_window("w-1", {0, 0, 800, 600});
  desk.add_window("w-2", {0, 0, 800, 600});
  EXPECT_EQ(windows::files_target_window(desk.shell), "main");
  on_window_event(desk.shell, "w-1", wire::WindowEvent::Focused);
  EXPECT_EQ(windows::files_target_window(desk.shell), "w-1");
  // Losing the last focused window sends files back to main, although w-2 is open too but was
  // never focused.
  desk.shell.destroy("w-1");
  EXPECT_EQ(windows::files_target_window(desk.shell), "main");
  on_window_event(desk.shell, "w-2", wire::WindowEvent::Focused);
  // With w-2 focused and then both remaining windows destroyed, there is no window left to name.
  desk.shell.destroy("main");
  desk.shell.destroy("w-2");
  EXPECT_EQ(windows::files_target_window(desk.shell), std::nullopt);
}

TEST(WindowEvents, ADestroyedWindowTakesItsQueuedDocumentsWithIt) {
  Desk desk;
  desk.add_window("w-1", {1300, 100, 500, 500});
  desk.shell.cursor = wire::CursorPosition{1400, 200};
  auto sent = desk.open("main", "cursor", "gone");
  // The event shows that the document has been queued, without taking it. Destroying the window
  // earlier could leave the command without its target and test something else.
  for (int i = 0; i < 500 && desk.shell.events_sent().empty(); ++i) std::this_thread::sleep_for(5ms);
  desk.shell.destroy("w-1");
  EXPECT_EQ(error_key(sent.get()), "windows.error.closed");
  // The queue is kept by label, so asking again under the old one shows that nothing stayed
  // behind.
  EXPECT_FALSE(desk.take("w-1"));
}

}  // namespace
}  // namespace tavlendo::lib

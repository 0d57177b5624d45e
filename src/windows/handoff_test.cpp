/*
 * Tests the hand-off from the request header down to the registry's bookkeeping. The request tests
 * push JSON text through the same parse and build steps as the command and compare the resulting
 * meta or error key. The registry tests drive a local Windows object directly, without a shell:
 * they queue a document, then take, finish, cancel or forget it, and read the result from the
 * receiver. Most waits use the current time as their deadline, so they look at the state without
 * blocking.
 */
#include "windows/handoff.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "error/error.hpp"
#include "windows/test_support.hpp"

namespace tavlendo::windows {
namespace {

// What a request header's JSON gives: the meta text, or the error's key ("json" for a reader error).
std::string outcome(const std::string& header) {
  try {
    return build_handoff(deserialize_window_request(header), {}).meta;
  } catch (const json::Error&) {
    return "json";
  } catch (const error::AppError& e) {
    return e.message_key();
  }
}

// The meta and place arguments are pasted in as raw JSON, so a string must bring its own quotes;
// the id is quoted here and not escaped.
std::string request(const std::string& meta, const std::string& id, const std::string& place = "\"side\"") {
  return "{\"meta\":" + meta + ",\"place\":" + place + ",\"id\":\"" + id + "\"}";
}

TEST(WindowRequest, ChecksTable) {
  const std::string id64(64, 'a');
  const std::string uuid = "3f2b8c1e-0d4a-4c6e-9b7f-1a2b3c4d5e6f";
  struct Row {
    std::string header, expected;
  };
  // The rows cover the id's length and alphabet, the type of meta, and the reader's handling of
  // fields. A missing or repeated field is a reader error, an extra one is ignored, and the array
  // form needs all three values. The long meta row shows that keys are sorted at every level and
  // that the sender's own "handoffId" is overwritten.
  const Row rows[] = {
      {request("{}", id64), "{\"handoffId\":\"" + id64 + "\"}"},
      {request("{}", "A-z09"), "{\"handoffId\":\"A-z09\"}"},
      {request("{}", uuid), "{\"handoffId\":\"" + uuid + "\"}"},
      {request("{}", id64 + "a"), "windows.error.open"},
      {request("{}", ""), "windows.error.open"},
      {request("{}", "a_b"), "windows.error.open"},
      {request("{}", "a b"), "windows.error.open"},
      {request("{}", "\xc3\xa9"), "windows.error.open"},
      {request("[]", "x"), "windows.error.open"},
      {request("\"doc\"", "x"), "windows.error.open"},
      {request("null", "x"), "windows.error.open"},
      {request("{\"handoffId\":\"old\",\"b\":[1,2.5,-3],\"a\":{\"z\":null,\"y\":true}}", "new"),
       "{\"a\":{\"y\":true,\"z\":null},\"b\":[1,2.5,-3],\"handoffId\":\"new\"}"},
      {request("{}", "x", "\"Cursor\""), "json"},
      {request("{}", "x", "\"cursor\""), "{\"handoffId\":\"x\"}"},
      {"{\"meta\":{},\"id\":\"x\"}", "json"},
      {"{\"meta\":{},\"place\":\"side\",\"id\":\"x\",\"id\":\"y\"}", "json"},
      {"{\"meta\":{},\"place\":\"side\",\"id\":\"x\",\"extra\":1}", "{\"handoffId\":\"x\"}"},
      {"[{\"k\":1},\"side\",\"x\"]", "{\"handoffId\":\"x\",\"k\":1}"},
      {"[{},\"side\"]", "json"},
  };
  for (const auto& row : rows) EXPECT_EQ(outcome(row.header), row.expected) << row.header;
}

TEST(WindowRequest, MetaOfExactly65536BytesPasses) {
  // {"a":"<filler>","handoffId":"x"}
  const size_t frame = std::string("{\"a\":\"\",\"handoffId\":\"x\"}").size();
  // The frame takes 24 bytes, which leaves 65512 for the filler. The result is then exactly 65536
  // bytes, and one more f makes 65537, which is refused.
  std::string fits(kMaxMetaBytes - frame, 'f');
  EXPECT_EQ(outcome(request("{\"a\":\"" + fits + "\"}", "x")).size(), kMaxMetaBytes);
  EXPECT_EQ(outcome(request("{\"a\":\"" + fits + "f\"}", "x")), "windows.error.metaTooLarge");
}

TEST(WindowRequest, NewLabelsAreW12Hex) {
  std::regex pattern("w-[0-9a-f]{12}");
  std::string a = new_window_label(), b = new_window_label();
  EXPECT_TRUE(std::regex_match(a, pattern)) << a;
  EXPECT_NE(a, b);
}

TEST(WindowRegistry, TakesOldestFirstAndOnlyForItsLabel) {
  Windows windows;
  auto r1 = windows.enqueue_handoff("w-b", {"one", "{\"handoffId\":\"one\"}", {1, 2}});
  auto r2 = windows.enqueue_handoff("w-b", {"two", "{}", {}});
  // Asking under another label returns nothing and leaves both queued documents in place.
  EXPECT_EQ(take_handoff(windows, "main"), std::vector<uint8_t>());
  auto first = take_handoff(windows, "w-b");
  // The prefix is the meta length in four bytes, lowest first: {"handoffId":"one"} has 19
  // characters. The document bytes follow the meta without a length of their own.
  std::vector<uint8_t> expected = {19, 0, 0, 0};
  for (char c : std::string("{\"handoffId\":\"one\"}")) expected.push_back(static_cast<uint8_t>(c));
  expected.push_back(1);
  expected.push_back(2);
  EXPECT_EQ(first, expected);
  EXPECT_EQ(take_handoff(windows, "w-b"), (std::vector<uint8_t>{2, 0, 0, 0, '{', '}'}));
  EXPECT_TRUE(take_handoff(windows, "w-b").empty());
}

TEST(WindowRegistry, FinishAnswersOnlyTheReceivingWindow) {
  Windows windows;
  auto receiver = windows.enqueue_handoff("w-b", {"id", "{}", {}});
  EXPECT_FALSE(finish_handoff(windows, "main", "id", true)) << "another window cannot answer";
  EXPECT_FALSE(finish_handoff(windows, "w-b", "other", true)) << "no waiter of that id";
  // The return value says that the answer reached a waiter, not that the document opened: ok is
  // false here, and the call still gives true. The two refused calls before it have left the
  // waiter untouched.
  EXPECT_TRUE(finish_handoff(windows, "w-b", "id", false));
  EXPECT_EQ(receiver.wait(std::chrono::steady_clock::now()), HandoffReceiver::Outcome::NotOpened);
  EXPECT_FALSE(finish_handoff(windows, "w-b", "id", true)) << "answered once";
}

TEST(WindowRegistry, ForgetEndsWaitersAndClearsItsFocus) {
  Windows windows;
  // Two labels are used to show that forgetting one ends only its own waiters; the other receiver
  // is still pending and merely reaches its deadline.
  auto for_b = windows.enqueue_handoff("w-b", {"1", "{}", {}});
  auto for_c = windows.enqueue_handoff("w-c", {"2", "{}", {}});
  windows.set_focused("w-b");
  windows.forget("w-b");
  EXPECT_EQ(for_b.wait(std::chrono::steady_clock::now()), HandoffReceiver::Outcome::Closed);
  EXPECT_EQ(for_c.wait(std::chrono::steady_clock::now()), HandoffReceiver::Outcome::TimedOut);
  EXPECT_TRUE(take_handoff(windows, "w-b").empty());
  EXPECT_EQ(windows.last_focused(), std::nullopt);
  // The focus is cleared only when it names the forgotten window, so a late removal of w-b must
  // not wipe the newer entry for w-c.
  windows.set_focused("w-c");
  windows.forget("w-b");
  EXPECT_EQ(windows.last_focused(), "w-c") << "another window's destruction leaves it";
}

TEST(WindowRegistry, AReusedIdEndsTheEarlierWaiter) {
  Windows windows;
  auto earlier = windows.enqueue_handoff("w-b", {"same", "{}", {}});
  auto later = windows.enqueue_handoff("w-b", {"same", "{}", {}});
  // Only one waiter can be registered under an id, so the second enqueue ends the first receiver
  // with Closed instead of leaving it to wait for an answer that goes to the later one.
  EXPECT_EQ(earlier.wait(std::chrono::steady_clock::now()), HandoffReceiver::Outcome::Closed);
  EXPECT_TRUE(finish_handoff(windows, "w-b", "same", true));
  EXPECT_EQ(later.wait(std::chrono::steady_clock::now()), HandoffReceiver::Outcome::Opened);
}

// Races the two calls that can remove a waiter. wait_for_handoff relies on exactly one of them
// winning: if both lost, its wait without a deadline might never end, and if both won, a sender
// could report a timeout for a document that was opened. The many rounds give different
// interleavings a chance.
TEST(WindowRegistry, TimeOutAndFinishNeverBothOwnTheWaiter) {
  for (int round = 0; round < 300; ++round) {
    Windows windows;
    auto receiver = windows.enqueue_handoff("w-b", {"id", "{}", {}});
    Windows::Cancelled cancelled{};
    bool finished = false;
    std::thread a([&] { cancelled = windows.cancel_handoff("id"); });
    std::thread b([&] { finished = finish_handoff(windows, "w-b", "id", true); });
    // Both threads are joined before the plain variables are read; the joins make their writes
    // visible here.
    a.join();
    b.join();
    // On two booleans, not-equal means exactly one is true. ASSERT leaves the test on failure, so
    // the unbounded wait below is not reached when neither call took the waiter.
    ASSERT_NE(cancelled == Windows::Cancelled::Waiter, finished) << "round " << round;
    EXPECT_EQ(receiver.wait(), finished ? HandoffReceiver::Outcome::Opened : HandoffReceiver::Outcome::Closed);
  }
}

TEST(WindowRegistry, CancelWithdrawsTheQueuedDocument) {
  Windows windows;
  auto receiver = windows.enqueue_handoff("w-b", {"id", "{}", {}});
  auto other = windows.enqueue_handoff("w-b", {"keep", "{}", {}});
  // Cancelling removes both the waiter and the document of that id. The second call therefore
  // finds no waiter, and the first document taken afterwards is the one queued as "keep".
  EXPECT_EQ(windows.cancel_handoff("id"), Windows::Cancelled::Waiter);
  EXPECT_EQ(windows.cancel_handoff("id"), Windows::Cancelled::NoWaiter);
  EXPECT_EQ(take_handoff(windows, "w-b"), (std::vector<uint8_t>{2, 0, 0, 0, '{', '}'}));
  EXPECT_TRUE(take_handoff(windows, "w-b").empty());
}

}  // namespace

namespace {

TEST(WindowRegistry, PoisonedLocksNeverCrashNorWaitWithoutBound) {
  Windows queue_broken;
  WindowsTestAccess::poison_pending(queue_broken);
  try {
    // Queueing touches both the waiters and the pending documents. When the latter cannot be
    // locked, it has to throw and leave no waiter behind, which the finish call below confirms.
    queue_broken.enqueue_handoff("w-b", {"id", "{}", {}});
    FAIL() << "queueing must fail";
  } catch (const error::AppError& e) {
    EXPECT_EQ(e.message_key(), "windows.error.open");
    EXPECT_EQ(e.fmt(), "ウィンドウの状態を読めませんでした");
  }
  EXPECT_FALSE(finish_handoff(queue_broken, "w-b", "id", true)) << "the waiter was withdrawn";
  EXPECT_TRUE(take_handoff(queue_broken, "w-b").empty());

  Windows waiters_broken(std::chrono::milliseconds(50));
  // Queued before the lock is poisoned, because queueing fails afterwards.
  auto receiver = waiters_broken.enqueue_handoff("w-b", {"id", "{}", {}});
  WindowsTestAccess::poison_waiters(waiters_broken);
  EXPECT_FALSE(finish_handoff(waiters_broken, "w-b", "id", true));
  // Unknown is kept apart from NoWaiter because the two lead to different waits: after NoWaiter
  // the command awaits the answer without a deadline, after Unknown only for a short grace.
  EXPECT_EQ(waiters_broken.cancel_handoff("id"), Windows::Cancelled::Unknown);
  EXPECT_THROW(waiters_broken.enqueue_handoff("w-c", {"other", "{}", {}}), error::AppError);
  waiters_broken.forget("w-b");  // does what it can

  Windows focus_broken;
  WindowsTestAccess::poison_focus(focus_broken);
  // Recording the focus on a poisoned lock does not throw, and reading it gives no label, so
  // files_target_window would move on to "main".
  focus_broken.set_focused("w-b");
  EXPECT_EQ(focus_broken.last_focused(), std::nullopt);
}

}  // namespace
}  // namespace tavlendo::windows

/*
 * Tests the dispatcher and the parts that commands share: name matching, argument readers, state
 * and window checks, the resolver, and commands run on the runtime. Names go through
 * invoke_handler, which reports whether it knew the command, while the answer arrives separately
 * through the call's resolver. Argument errors are thrown as ShellRejection and compared as text,
 * down to the column. The asynchronous test waits on a future, whereas the others read their
 * results directly.
 */
#include "lib/dispatch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/wire.hpp"
#include "platform/account.hpp"

namespace tavlendo::lib {
namespace {

// Drives one call through the dispatcher with the fake shell and gives its answer.
struct Driven {
  bool handled = false;
  // Stays empty when the resolver was never used, which keeps "no answer" apart from an empty one.
  std::optional<wire::Reply> reply;
};

// Suits commands that answer before invoke_handler returns: it does not wait, and the resolver
// writes into the local result.
Driven drive(wire::Shell& shell, std::string name, std::variant<std::string, std::vector<uint8_t>> body = std::string("{}")) {
  Driven out;
  wire::Call call;
  call.name = std::move(name);
  call.window = "main";
  call.body = std::move(body);
  call.resolver = wire::Resolver([&out](wire::Reply r) { out.reply = std::move(r); });
  out.handled = invoke_handler(shell, std::move(call));
  return out;
}

TEST(Dispatcher, MatchesExactNamesOnly) {
  wire::FakeShell shell;
  // Near misses of real names: other case, a trailing space, a shortened name, an extra character.
  // The rest are unknown names of various lengths, down to the empty one.
  for (std::string name : {"Current_user", "current_user ", "current", "current_use", "open_print_preview_",
                           "x", "1234567", "12345678901234567890", ""}) {
    auto d = drive(shell, name);
    EXPECT_FALSE(d.handled) << name;
    EXPECT_FALSE(d.reply.has_value()) << "an unknown name is dropped unanswered";
  }
  EXPECT_TRUE(drive(shell, "current_user").handled);
  EXPECT_EQ(not_handled_text("save"), "command save not found");
}

TEST(Dispatcher, CurrentUserAnswersUserOrEmpty) {
  wire::FakeShell shell;
  const char* saved = std::getenv("USER");
  // Copied at once, because the setenv calls below may invalidate the pointer that getenv
  // returned.
  std::string saved_value = saved ? saved : "";
  setenv("USER", "hanako", 1);
  auto d = drive(shell, "current_user");
  ASSERT_TRUE(d.reply);
  EXPECT_EQ(d.reply->kind, wire::Reply::Kind::Json);
  EXPECT_EQ(d.reply->json, "\"hanako\"");
  // Without a usable USER the account's name from the password database answers.
  auto account = platform::account_name();
  ASSERT_TRUE(account) << "the test runs as an account the password database knows";
  std::string expected = "\"" + *account + "\"";
  unsetenv("USER");
  EXPECT_EQ(drive(shell, "current_user").reply->json, expected);
  // The byte 0xff is not valid UTF-8 and cannot go into a JSON string, so this USER is passed over
  // as if it were unset.
  setenv("USER", "\xff", 1);
  EXPECT_EQ(drive(shell, "current_user").reply->json, expected);
  if (saved) setenv("USER", saved_value.c_str(), 1);
}

// The argument readers every command uses.
TEST(CommandArgs, ReadersAndTheShellsPlainRejections) {
  // Gives the rejection's text, or an empty string when the value was accepted. The reader is
  // built inside the try block as well, so a rejection from either step is caught. Another type of
  // exception would escape and fail the test.
  auto reject_text = [](std::variant<std::string, std::vector<uint8_t>> body, auto&& read) -> std::string {
    wire::Call call;
    call.name = "mark_opened";
    call.body = std::move(body);
    try {
      commands::Args args(call);
      read(args);
    } catch (const commands::ShellRejection& r) {
      return r.text();
    }
    return "";
  };
  auto page_count = [](commands::Args& a) { a.optional_u32("pageCount"); };
  auto path = [](commands::Args& a) { a.string("path"); };
  auto error = [](commands::Args& a) { a.boolean("error"); };
  auto lines = [](commands::Args& a) { a.u64("lines"); };
  auto paths = [](commands::Args& a) { a.strings("paths"); };

  // For an optional value, null and an absent key both mean that nothing was given.
  EXPECT_EQ(reject_text(std::string(R"({"pageCount":null})"), page_count), "");
  EXPECT_EQ(reject_text(std::string(R"({})"), page_count), "");
  EXPECT_EQ(reject_text(std::string(""), page_count), "") << "an empty body counts as no arguments";
  // The column is that of the value's last character: in {"pageCount":3.5} the value fills columns
  // 14 to 16, and -1 in the next case ends at 15.
  EXPECT_EQ(reject_text(std::string(R"({"pageCount":3.5})"), page_count),
            "invalid args `pageCount` for command `mark_opened`: invalid type: floating point `3.5`, expected u32 at line 1 column 16");
  EXPECT_EQ(reject_text(std::string(R"({"pageCount":-1})"), page_count),
            "invalid args `pageCount` for command `mark_opened`: invalid value: integer `-1`, expected u32 at line 1 column 15");
  EXPECT_EQ(reject_text(std::string(R"({})"), path),
            "invalid args `path` for command `mark_opened`: command mark_opened missing required key path");
  // For a required key null is treated as absent, so the text is the same as for an empty object.
  EXPECT_EQ(reject_text(std::string(R"({"path":null})"), path),
            "invalid args `path` for command `mark_opened`: command mark_opened missing required key path");
  EXPECT_EQ(reject_text(std::string(R"({"message":"m"})"), error),
            "invalid args `error` for command `mark_opened`: command mark_opened missing required key error");
  // Compares the beginning alone, so the wording after "inv" is left open.
  EXPECT_EQ(reject_text(std::string(R"({"lines":2.5})"), lines).substr(0, 51),
            "invalid args `lines` for command `mark_opened`: inv");
  // The largest 64-bit unsigned value, 2^64 - 1, must be read without overflow or a detour through
  // floating point.
  EXPECT_EQ(reject_text(std::string(R"({"lines":18446744073709551615})"), lines), "");
  // One wrong element is enough to refuse the whole list.
  EXPECT_EQ(reject_text(std::string(R"({"paths":["a",1]})"), paths).find("expected a string") != std::string::npos, true);
  // A bytes payload has no keys to look up, so the text differs from the one for a missing key.
  EXPECT_EQ(reject_text(std::vector<uint8_t>{1, 2}, path),
            "command mark_opened expected a value for key path but the IPC call used a bytes payload");
}

TEST(CommandArgs, StateMustBeRegistered) {
  wire::FakeShell shell;
  wire::Call call;
  call.name = "list_recent";
  EXPECT_THROW(commands::require_state(shell, call), commands::ShellRejection);
  shell.manage_state(std::make_shared<wire::AppState>());
  EXPECT_NO_THROW(commands::require_state(shell, call));
  // The call's window was never set, so this check fails even though the state is now registered.
  EXPECT_THROW(commands::require_window(call), commands::ShellRejection);
}

TEST(Resolver, AnswersExactlyOnce) {
  int answers = 0;
  wire::Resolver r([&](wire::Reply) { ++answers; });
  // Copies share the answered mark: once one of them has answered, another returns false and the
  // callback is not run again.
  wire::Resolver copy = r;
  EXPECT_TRUE(r.answer(wire::Reply::null()));
  EXPECT_FALSE(copy.answer(wire::Reply::null()));
  EXPECT_EQ(answers, 1);
  EXPECT_TRUE(copy.answered());
}

TEST(AsyncCommands, SpawnedBodiesAnswerFromTheRuntime) {
  wire::FakeShell shell;
  std::promise<wire::Reply> done;
  wire::Call call;
  call.name = "test_async";
  call.resolver = wire::Resolver([&](wire::Reply r) { done.set_value(std::move(r)); });
  // The exception starts inside run_blocking, within the spawned body. It must come back as a
  // general error with its text as the message, otherwise the caller would wait forever.
  commands::spawn_command(shell, std::move(call), [](wire::Shell&, wire::Call&) -> wire::Reply {
    return wire::run_blocking([]() -> wire::Reply { throw std::runtime_error("disk on fire"); });
  });
  auto reply = done.get_future().get();
  EXPECT_EQ(reply.kind, wire::Reply::Kind::Reject);
  EXPECT_EQ(reply.json, R"({"code":"general","message":"disk on fire","messageKey":"native.error.general","messageParams":{}})");
}

}  // namespace
}  // namespace tavlendo::lib

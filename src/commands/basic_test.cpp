#include "commands/basic.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/env.hpp"

namespace tavlendo::commands {
namespace {

TEST(CurrentUser, FallsBackToTheAccountWhenUserIsUnusable) {
  struct Case {
    std::optional<std::string> user;     // $USER; nothing: unset
    std::optional<std::string> account;  // the password database's name; nothing: no entry
    std::string expected;
  };
  const Case cases[] = {
      {"hanako", "hanako-account", "hanako"},
      {std::nullopt, "taro", "taro"},             // a desktop session without USER
      {"", "taro", "taro"},                       // set but empty
      {"\xff", "taro", "taro"},                   // not UTF-8
      {std::nullopt, std::nullopt, ""},           // both fail
      {std::nullopt, "\xfe\xff", ""},             // the account name is not UTF-8 either
      {std::nullopt, "", ""},
      {"\xe8\x8a\xb1\xe5\xad\x90", std::nullopt, "\xe8\x8a\xb1\xe5\xad\x90"},
  };
  for (const auto& c : cases) {
    platform::FakeEnv env;
    if (c.user) env.set("USER", *c.user);
    int asked = 0;
    auto account = [&]() -> std::optional<std::string> {
      ++asked;
      return c.account;
    };
    EXPECT_EQ(current_user_name(env, account), c.expected) << c.user.value_or("(unset)");
    if (c.user && c.user == c.expected && !c.expected.empty()) EXPECT_EQ(asked, 0) << "USER wins";
  }
}

}  // namespace
}  // namespace tavlendo::commands

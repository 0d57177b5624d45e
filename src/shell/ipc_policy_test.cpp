/*
 * Feeds plain values to ipc_request_allowed and operation_granted. The first gets two acceptable
 * requests, then a table of requests that each break one condition, so a dropped check shows up as
 * one named failure. The second gets pairs of window label and operation.
 */
#include "shell/ipc_policy.hpp"

#include <gtest/gtest.h>

namespace tavlendo::shell {
namespace {

// 64 characters long, which lets the cases below share 63 or 32 of them with it.
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(IpcRequestAllowed, OurPageWithTheKey) {
  EXPECT_TRUE(ipc_request_allowed({"POST", "tv://localhost/index.html", std::nullopt, kKey}, kKey));
  EXPECT_TRUE(ipc_request_allowed({"POST", "tv://localhost/", "tv://localhost", kKey}, kKey));
}

TEST(IpcRequestAllowed, EveryFailedCheckRefuses) {
  struct Case {
    const char* what;
    IpcRequestFacts facts;
  };
  // Differs from kKey in the last character only. It needs a name because the facts hold string
  // views, which would dangle on a temporary.
  const std::string other_key = std::string(kKey.substr(0, 63)) + "0";
  const Case cases[] = {
      {"GET", {"GET", "tv://localhost/index.html", std::nullopt, kKey}},
      {"lower-case method", {"post", "tv://localhost/index.html", std::nullopt, kKey}},
      {"foreign page", {"POST", "http://127.0.0.1:8000/", std::nullopt, kKey}},
      {"look-alike host", {"POST", "tv://localhost.evil/", std::nullopt, kKey}},
      {"no page", {"POST", "", std::nullopt, kKey}},
      {"foreign origin", {"POST", "tv://localhost/index.html", "http://127.0.0.1:8000", kKey}},
      {"null origin", {"POST", "tv://localhost/index.html", "null", kKey}},
      {"no key", {"POST", "tv://localhost/index.html", std::nullopt, std::nullopt}},
      {"empty key", {"POST", "tv://localhost/index.html", std::nullopt, ""}},
      {"other key", {"POST", "tv://localhost/index.html", std::nullopt, other_key}},
      {"key prefix", {"POST", "tv://localhost/index.html", std::nullopt, kKey.substr(0, 32)}},
  };
  for (const auto& c : cases) EXPECT_FALSE(ipc_request_allowed(c.facts, kKey)) << c.what;
  // Two empty keys are equal, yet an unset expected key must refuse.
  EXPECT_FALSE(ipc_request_allowed({"POST", "tv://localhost/", std::nullopt, ""}, ""));
}

TEST(OperationGranted, MainAndDocumentWindowsOnly) {
  for (const char* label : {"main", "w-0123456789ab"}) {
    EXPECT_TRUE(operation_granted(label, "plugin:dialog|open")) << label;
    EXPECT_TRUE(operation_granted(label, "plugin:window|destroy")) << label;
    // A granted label is not enough: neither of these two operations is in the table.
    EXPECT_FALSE(operation_granted(label, "plugin:updater|check")) << label;
    EXPECT_FALSE(operation_granted(label, "plugin:window|set_size")) << label;
  }
  // Labels are matched by exact case and from their first character.
  for (const char* label : {"", "Main", "other", "x-main", "W-1"}) {
    EXPECT_FALSE(operation_granted(label, "plugin:dialog|open")) << label;
  }
}

}  // namespace
}  // namespace tavlendo::shell

#pragma once
// What the command tests through the dispatcher share: an application set up by the setup step in a
// private folder (fake shell, real PDF engines of the build folder) and option-header encoding.
// Header only, for dispatch_*_test.cpp files.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/dispatch.hpp"
#include "lib/setup.hpp"
#include "pdf/engine/test_support.hpp"
#include "testing/testing.hpp"

namespace tavlendo::lib::testing {

// Percent-encodes everything but the characters that encodeURIComponent leaves as they are.
inline std::string encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

struct App {
  tavlendo::testing::TempDir dir;
  platform::FakeEnv env{{"LOCALAPPDATA", (dir.path() / "local").string()}, {"TMPDIR", dir.path().string()}};
  wire::FakeShell shell;
  std::filesystem::path docs = dir.path() / "docs";

  App() {
    std::filesystem::create_directories(docs);
    lib::setup_application(shell, nullptr, {.env = &env});
  }

  std::shared_ptr<wire::AppState> state() const { return shell.state(); }

  // The answer of a call, or nothing when none came within `patience`.
  std::optional<wire::Reply> try_call(std::string name, std::variant<std::string, std::vector<uint8_t>> body,
                                      std::vector<wire::Header> headers = {},
                                      std::chrono::seconds patience = std::chrono::seconds(60)) {
    auto answered = std::make_shared<std::promise<wire::Reply>>();
    auto future = answered->get_future();
    wire::Call c;
    c.name = std::move(name);
    c.window = "main";
    c.body = std::move(body);
    c.headers = std::move(headers);
    c.resolver = wire::Resolver([answered](wire::Reply r) { answered->set_value(std::move(r)); });
    EXPECT_TRUE(lib::invoke_handler(shell, std::move(c)));
    if (future.wait_for(patience) != std::future_status::ready) return std::nullopt;
    return future.get();
  }
  wire::Reply call(std::string name, std::variant<std::string, std::vector<uint8_t>> body = std::string("{}"),
                   std::vector<wire::Header> headers = {}) {
    std::string what = name;
    auto reply = try_call(std::move(name), std::move(body), std::move(headers));
    EXPECT_TRUE(reply.has_value()) << what << " was never answered";
    return reply ? std::move(*reply) : wire::Reply::shell_text("never answered");
  }
  wire::Reply json(std::string name, const nlohmann::ordered_json& args) { return call(std::move(name), args.dump()); }
  wire::Reply save(const std::string& pdf, const nlohmann::ordered_json& options) {
    return call("save_pdf", pdf::testing::bytes_of(pdf), {{"X-Save-Options", encode(options.dump())}});
  }
};

}  // namespace tavlendo::lib::testing

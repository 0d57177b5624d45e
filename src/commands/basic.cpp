/*
 * Answers requests for the user's name and for the OCR languages, each through a single lookup
 * passed to the shared reply wrapper.
 */
#include "commands/basic.hpp"

#include "commands/wire.hpp"
#include "ocr/recognizer.hpp"
#include "platform/account.hpp"
#include "util/text.hpp"

namespace tavlendo::commands {

std::string current_user_name(const platform::Env& env,
                              const std::function<std::optional<std::string>()>& account) {
  // Both sources pass the same test, so an unset, empty or badly encoded name counts as absent.
  auto usable = [](const std::optional<std::string>& name) {
    return name && !name->empty() && util::is_valid_utf8(*name);
  };
  if (auto user = env.get("USER"); usable(user)) return *user;
  // The account is looked up only after USER has failed the test.
  if (auto name = account(); usable(name)) return *name;
  return {};
}

void current_user_invoke(wire::Shell&, wire::Call call) {
  answer(call, [] { return json_reply(current_user_name(platform::process_env(), platform::account_name)); });
}

void ocr_languages_invoke(wire::Shell&, wire::Call call) {
  answer(call, [] { return json_reply(ocr::recognizers()->languages()); });
}

}  // namespace tavlendo::commands

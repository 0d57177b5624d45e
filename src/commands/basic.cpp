#include "commands/basic.hpp"

#include "commands/wire.hpp"
#include "ocr/recognizer.hpp"
#include "platform/env.hpp"
#include "util/text.hpp"

namespace tavlendo::commands {

void current_user_invoke(wire::Shell&, wire::Call call) {
  answer(call, [] {
    auto user = platform::process_env().get("USER");
    std::string name = user && util::is_valid_utf8(*user) ? *user : std::string();
    return json_reply(name);
  });
}

void ocr_languages_invoke(wire::Shell&, wire::Call call) {
  answer(call, [] { return json_reply(ocr::recognizers()->languages()); });
}

}  // namespace tavlendo::commands

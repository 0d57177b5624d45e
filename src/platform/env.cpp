/*
 * Answers lookups from getenv and copies the value into an owned string, so a variable set to
 * empty text differs from an unset one.
 */
#include "platform/env.hpp"

#include <cstdlib>

namespace tavlendo::platform {
namespace {
class ProcessEnv final : public Env {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }
};
}  // namespace

const Env& process_env() {
  static const ProcessEnv env;
  return env;
}

}  // namespace tavlendo::platform

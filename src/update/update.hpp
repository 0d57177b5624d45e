#pragma once
// In-app update support: whether updating is available here (and why not), and the update log line.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/env.hpp"

namespace tavlendo::update {

// How the program was installed, as its packaging step records it.
enum class InstallKind { None, Deb, Rpm, AppImage, Msi, Nsis };

// The installation kind of this executable. Linux builds carry no setup-program marker: None.
InstallKind install_kind();

struct UpdateSupport {
  bool enabled = false;
  std::optional<std::string> reason;  // "dev", "policy", "managed", "unconfigured"; null when enabled
};

// Decides from the installation kind, TAVLENDO_DISABLE_UPDATE and the updater plugin settings
// (an object whose "endpoints" array must not be empty). Never fails.
UpdateSupport update_support(InstallKind kind, const platform::Env& env, std::string_view updater_settings_json);
nlohmann::ordered_json to_json(const UpdateSupport& support);

// Writes "update: " + the first 500 characters of `message` at ERROR (error) or INFO level, target
// "tavlendo::update".
void update_log(std::string_view message, bool error);

}  // namespace tavlendo::update

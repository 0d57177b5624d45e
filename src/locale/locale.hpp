#pragma once
// What the front end needs to choose its display language: whether the profile existed before this start
// and the system's preferred UI languages.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "paths/paths.hpp"
#include "platform/env.hpp"

namespace tavlendo::locale {

struct LocaleBootstrap {
  bool existingProfile = false;
  std::vector<std::string> preferredLanguages;
};

// The preferred UI languages from LANGUAGE (a colon list), then the first set of LC_ALL, LC_MESSAGES and
// LANG: "ja_JP.UTF-8" becomes "ja-JP", C and POSIX are dropped, repeats are dropped. At most 32 entries
// are examined; a name is kept when it is 1 to 80 ASCII letters, digits, "-" or "_".
std::vector<std::string> preferred_ui_languages(const platform::Env& env);

// existingProfile: db_file exists as a regular file (following links). Throws AppError (Io) for a
// metadata error other than not-found.
LocaleBootstrap probe_locale_bootstrap(const paths::AppPaths& paths, const platform::Env& env = platform::process_env());

nlohmann::ordered_json serialize_locale_bootstrap(const LocaleBootstrap& locale);

// Accepts exactly "ja", "en" or "mn"; anything else throws "native.locale.invalid".
void set_ui_locale(std::string_view locale);

}  // namespace tavlendo::locale

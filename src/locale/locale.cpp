/*
 * Reads the user's language wishes from the environment and checks whether a database file is
 * already there. The language list is gathered raw, then each piece is turned into a tag and
 * filtered, so the order of preference survives. The result is handed on as a struct or as JSON.
 */
#include "locale/locale.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "error/error.hpp"

namespace tavlendo::locale {

using error::AppError;

namespace {

bool acceptable_name(std::string_view name) {
  if (name.empty() || name.size() > 80) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// "ja_JP.UTF-8@mod" -> "ja-JP"; "C" and "POSIX" give nothing.
std::string to_tag(std::string_view value) {
  // Without "." or "@" the cut is npos and substr keeps the whole value.
  size_t cut = value.find_first_of(".@");
  std::string_view base = value.substr(0, cut);
  if (base == "C" || base == "POSIX" || base.empty()) return {};
  std::string tag(base);
  for (auto& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

}  // namespace

std::vector<std::string> preferred_ui_languages(const platform::Env& env) {
  std::vector<std::string> raw;
  if (auto language = env.get("LANGUAGE"); language && !language->empty()) {
    std::string_view rest = *language;
    while (true) {
      size_t colon = rest.find(':');
      // An empty piece, as in "ja::en", is passed on here and dropped later, when to_tag gives an
      // empty tag.
      raw.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // Only the first variable with a non-empty value counts, so LC_ALL hides LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = env.get(name); value && !value->empty()) {
      raw.push_back(*value);
      break;
    }
  }
  std::vector<std::string> out;
  size_t examined = 0;
  for (const auto& piece : raw) {
    std::string tag = to_tag(piece);
    if (tag.empty()) continue;  // C and POSIX are no language at all
    // Counted before the name and repeat checks, so refused and repeated tags use up the limit
    // too, while empty ones do not.
    if (examined++ == 32) break;
    bool duplicate = false;
    for (const auto& t : out) duplicate = duplicate || t == tag;
    if (acceptable_name(tag) && !duplicate) out.push_back(tag);
  }
  return out;
}

LocaleBootstrap probe_locale_bootstrap(const paths::AppPaths& paths, const platform::Env& env) {
  LocaleBootstrap out;
  struct stat st {};
  // A missing file leaves existingProfile false, and so does a directory at that path.
  if (::stat(paths.db_file.c_str(), &st) == 0) {
    out.existingProfile = S_ISREG(st.st_mode);
  } else if (errno != ENOENT) {
    throw AppError::io(errno, paths.db_file.string());
  }
  out.preferredLanguages = preferred_ui_languages(env);
  return out;
}

nlohmann::ordered_json serialize_locale_bootstrap(const LocaleBootstrap& locale) {
  nlohmann::ordered_json out;
  out["existingProfile"] = locale.existingProfile;
  out["preferredLanguages"] = locale.preferredLanguages;
  return out;
}

void set_ui_locale(std::string_view locale) {
  // Only checks the value; nothing is stored here.
  if (locale == "ja" || locale == "en" || locale == "mn") return;
  throw AppError::localized(AppError::general("表示言語が不正です"), "native.locale.invalid");
}

}  // namespace tavlendo::locale

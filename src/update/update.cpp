/*
 * Decides whether the program may update itself, turns that answer into JSON and writes
 * length-limited log lines. The installation kind given by install_kind is None, for which
 * update_support answers "dev" whatever the environment and settings say.
 */
#include "update/update.hpp"

#include "log/log.hpp"
#include "util/text.hpp"

namespace tavlendo::update {

InstallKind install_kind() { return InstallKind::None; }

namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_false_word(std::string_view s) {
  if (s.size() != 5) return false;
  for (size_t i = 0; i < 5; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != "false"[i]) return false;
  }
  return true;
}

}  // namespace

UpdateSupport update_support(InstallKind kind, const platform::Env& env, std::string_view updater_settings_json) {
  bool disabled = false;
  // Unset, blank, "0" and "false" in any letter case leave updating on; other text, such as "no",
  // turns it off. A value that is not valid UTF-8 counts as unset.
  if (auto value = env.get("TAVLENDO_DISABLE_UPDATE"); value && util::is_valid_utf8(*value)) {
    std::string_view v = trim(*value);
    disabled = !(v.empty() || v == "0" || is_false_word(v));
  }
  bool configured = false;
  // With exceptions off, malformed JSON gives a discarded value, which fails is_object() and so
  // ends as "unconfigured".
  auto settings = nlohmann::json::parse(updater_settings_json, nullptr, false);
  if (settings.is_object()) {
    auto it = settings.find("endpoints");
    configured = it != settings.end() && it->is_array() && !it->empty();
  }
  // The order sets which reason wins: kind, then policy, then configuration.
  if (kind != InstallKind::Nsis) return {false, kind == InstallKind::Msi ? "managed" : "dev"};
  if (disabled) return {false, "policy"};
  if (!configured) return {false, "unconfigured"};
  return {true, std::nullopt};
}

nlohmann::ordered_json to_json(const UpdateSupport& support) {
  nlohmann::ordered_json out;
  out["enabled"] = support.enabled;
  out["reason"] = support.reason ? nlohmann::ordered_json(*support.reason) : nlohmann::ordered_json(nullptr);
  return out;
}

void update_log(std::string_view message, bool error) {
  // The first 500 Unicode scalar values: cut before the 501st lead byte.
  size_t count = 0, end = 0;
  for (; end < message.size(); ++end) {
    // Continuation bytes (10xxxxxx) are not counted, so the cut never splits a character.
    if ((static_cast<unsigned char>(message[end]) & 0xC0) != 0x80) {
      if (count == 500) break;
      ++count;
    }
  }
  std::string text = "update: " + std::string(message.substr(0, end));
  log::write(error ? log::Level::Error : log::Level::Info, "tavlendo::update", text);
}

}  // namespace tavlendo::update

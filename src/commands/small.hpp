#pragma once
// Small file and status command bodies: the log tail, waiting documents, settings and report files and
// web links.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wire/state.hpp"
#include "platform/env.hpp"
#include "platform/opener.hpp"

namespace tavlendo::commands {

// The last min(lines, 200) lines of the last 64 KiB of "tavlendo.log", the home folder masked as
// "%USERPROFILE%". Never fails: "" when there is no log.
std::string read_log_tail(uint64_t lines, const platform::Env& env = platform::process_env());
// Masks every occurrence of `profile` (case-insensitively) in `text`; a value under 4 bytes masks nothing.
std::string mask_profile(const std::string& text, std::string_view profile);

// Takes every waiting document, in order.
std::vector<std::string> startup_files(wire::AppState& state);

// Writes a ".txt" problem report: UTF-8 with a byte-order mark.
void write_report_file(std::string_view path, std::string_view contents);
// Reads a ".json" settings file of at most 52,428,800 bytes; the text must be UTF-8.
std::string read_settings_file(std::string_view path);
// Writes a ".json" settings file, UTF-8 without a byte-order mark.
void write_settings_file(std::string_view path, std::string_view contents);

// Normalises an absolute http or https address with libcurl's URL parser: lower-case scheme and host,
// international host names in punycode (IDNA through libidn2), percent-encoded hosts decoded, dot
// segments removed, default port dropped, "/" for an empty path. A text that a browser would read as
// another address (backslashes before the query, a scheme without "//", controls inside, numeric hosts
// not written as four decimal parts, "%2e" dot segments, IPv6 zones) is refused. Throws the General
// errors "Webページのアドレスではありません" (not a URL, or read otherwise by a browser) or
// "http・https のWebページだけ開けます" (another scheme).
std::string normalize_web_url(std::string_view url);
// Opens the normalised address with the opener; an opener failure is a General error with its message.
void open_web_link(platform::Opener& opener, std::string_view url);

}  // namespace tavlendo::commands

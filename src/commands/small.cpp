#include "commands/small.hpp"

#include <curl/curl.h>
#include <idn2.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <vector>

#include "commands/validate.hpp"
#include "error/error.hpp"
#include "log/log.hpp"
#include "paths/paths.hpp"
#include "files/user_file.hpp"
#include "platform/fs.hpp"
#include "util/text.hpp"
#include "util/unicode.hpp"

namespace tavlendo::commands {

using error::AppError;

namespace {

constexpr uint64_t kTailWindow = 65'536;
constexpr uint64_t kMaxTailLines = 200;
constexpr uintmax_t kMaxSettingsBytes = 52'428'800;

}  // namespace

std::string mask_profile(const std::string& text, std::string_view profile) {
  if (profile.size() < 4 || !util::is_valid_utf8(profile)) return text;
  std::string lower_text = util::to_lower_unicode(text);
  std::string lower_profile = util::to_lower_unicode(profile);
  bool same_lengths = lower_text.size() == text.size() && lower_profile.size() == profile.size();
  const std::string& haystack = same_lengths ? lower_text : text;
  std::string_view needle = same_lengths ? std::string_view(lower_profile) : profile;
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t at = haystack.find(needle, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += "%USERPROFILE%";
    from = at + needle.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string read_log_tail(uint64_t lines, const platform::Env& env) {
  auto folder = paths::log_folder(env);
  if (!folder) return "";
  std::ifstream in(*folder / "tavlendo.log", std::ios::binary);
  if (!in) return "";
  std::error_code ec;
  auto size = std::filesystem::file_size(*folder / "tavlendo.log", ec);
  if (ec) return "";
  in.seekg(static_cast<std::streamoff>(size > kTailWindow ? size - kTailWindow : 0));
  if (!in) return "";
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return "";
  std::string text = util::lossy_utf8(bytes);

  std::vector<std::string_view> all;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r' && nl != std::string_view::npos) line.remove_suffix(1);
    all.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  uint64_t keep = std::min<uint64_t>({lines, kMaxTailLines, all.size()});
  std::string joined;
  for (size_t i = all.size() - keep; i < all.size(); ++i) {
    if (!joined.empty() || i != all.size() - keep) joined += '\n';
    joined += all[i];
  }
  auto home = env.get("HOME");
  return home ? mask_profile(joined, *home) : joined;
}

std::vector<std::string> startup_files(wire::AppState& state) {
  if (!state.waiting_documents) return {};
  auto taken = state.waiting_documents->take();
  if (!taken.empty()) {
    log::info("tavlendo::commands", "Startup/Finder files handed to a window: {}", taken.size());
  }
  return taken;
}

void write_report_file(std::string_view path, std::string_view contents) {
  auto target = validate_path(path);
  auto ext = paths::path_extension(path);
  if (!ext || !util::ascii_iequals(*ext, "txt")) {
    throw AppError::localized(AppError::general("テキストファイル（.txt）を指定してください"), "native.report.textRequired");
  }
  std::string bytes = "\xEF\xBB\xBF";
  bytes.append(contents);
  files::write_user_file(target, bytes);
}

std::string read_settings_file(std::string_view path) {
  auto target = validate_json_path(path);
  auto too_large = [] {
    return AppError::localized(AppError::general("設定ファイルが大きすぎます"), "native.settings.tooLarge");
  };
  platform::FileSystem& fs = platform::real_fs();
  int fd = platform::open_regular(fs, target);
  if (fd < 0) throw platform::fs_error(fd, target.string());
  platform::FdGuard guard(fs, fd);
  platform::FileInfo info;
  if (int rc = fs.fstat(fd, info); rc != 0) throw platform::fs_error(rc, target.string());
  if (info.size > kMaxSettingsBytes) throw too_large();
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = fs.read(fd, buffer, sizeof buffer);
    if (n < 0) throw platform::fs_error(static_cast<int>(n), target.string());
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxSettingsBytes) throw too_large();  // grew while we read
  }
  if (!util::is_valid_utf8(text)) {
    throw AppError::localized(AppError::general("設定ファイルの形式が違います"), "native.settings.invalidFormat");
  }
  return text;
}

void write_settings_file(std::string_view path, std::string_view contents) {
  files::write_user_file(validate_json_path(path), contents);
}

namespace {

AppError not_a_url() { return AppError::general("Webページのアドレスではありません"); }
AppError not_web() { return AppError::general("http・https のWebページだけ開けます"); }

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;
using CurlText = std::unique_ptr<char, UrlFree>;

std::string url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || !raw) return {};
  return CurlText(raw).get();
}

// The scheme as the text writes it, lower-cased; refuses a text that has none.
std::string scheme_of(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) throw not_a_url();
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) throw not_a_url();
    scheme.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return scheme;
}

// libcurl parses by RFC 3986, which the browser that finally opens the address does not: it reads
// web addresses the WHATWG way. Where the two would read a text differently, the text is refused, so
// that the address opened is never another than the one the link names. Before the parser sees it:
// controls inside the text (WHATWG drops tabs and line breaks) and backslashes before the query
// (WHATWG reads them as "/") are refused; the characters WHATWG percent-encodes in every part (space,
// quotes, angle brackets, non-ASCII bytes) are encoded the same way, since libcurl's own encoding
// turns a space in the query into "+". A percent-encoded host comes back decoded, as WHATWG reads it.
std::string encode_for_parser(std::string_view url) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  bool before_query = true;
  for (char ch : url) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) throw not_a_url();
    if (ch == '?' || ch == '#') before_query = false;
    if (ch == '\\' && before_query) throw not_a_url();
    if (c == ' ' || c == '"' || c == '<' || c == '>' || c >= 0x80) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool all_of_digits(std::string_view text, bool hexadecimal) {
  return std::all_of(text.begin(), text.end(), [hexadecimal](char c) {
    return (c >= '0' && c <= '9') || (hexadecimal && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  });
}

// WHATWG reads a host whose last label is a number as an IPv4 address, with its own rules for
// shorthand, octal and hexadecimal parts; libcurl rewrites the forms both agree on to four decimal
// parts and leaves the others as names. So such a host passes only as four decimal parts.
bool numeric_host_agrees(std::string_view host) {
  std::vector<std::string_view> labels;
  for (size_t from = 0;;) {
    size_t dot = host.find('.', from);
    labels.push_back(host.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  std::string_view last = labels.back();
  if (last.empty() && labels.size() > 1) last = labels[labels.size() - 2];
  bool numeric = (!last.empty() && all_of_digits(last, false)) ||
                 (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') && all_of_digits(last.substr(2), true));
  if (!numeric) return true;
  if (labels.size() != 4) return false;
  return std::all_of(labels.begin(), labels.end(), [](std::string_view part) {
    return !part.empty() && part.size() <= 3 && all_of_digits(part, false) && (part.size() == 1 || part[0] != '0') &&
           std::stoi(std::string(part)) <= 255;
  });
}

// WHATWG also removes the dot segments written as "%2e"; libcurl keeps them as names.
bool has_encoded_dot_segment(std::string_view path) {
  for (size_t from = 0;;) {
    size_t slash = path.find('/', from);
    std::string_view segment = path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
    std::string dots;
    bool encoded = false;
    for (size_t i = 0; i < segment.size(); ++i) {
      if (segment[i] == '%' && i + 2 < segment.size() && segment[i + 1] == '2' && (segment[i + 2] | 0x20) == 'e') {
        dots += '.';
        encoded = true;
        i += 2;
      } else {
        dots += segment[i];
      }
    }
    if (encoded && (dots == "." || dots == "..")) return true;
    if (slash == std::string_view::npos) return false;
    from = slash + 1;
  }
}

}  // namespace

std::string normalize_web_url(std::string_view url) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && blank(url.front())) url.remove_prefix(1);
  while (!url.empty() && blank(url.back())) url.remove_suffix(1);

  std::string scheme = scheme_of(url);
  if (scheme != "http" && scheme != "https") throw not_web();

  UrlHandle parsed(curl_url());
  if (!parsed) throw std::bad_alloc();
  if (curl_url_set(parsed.get(), CURLUPART_URL, encode_for_parser(url).c_str(), 0) != CURLUE_OK) throw not_a_url();
  if (!url_part(parsed.get(), CURLUPART_ZONEID).empty()) throw not_a_url();

  // Host names go through IDNA as WHATWG has them (UTS #46, non-transitional): lower case, full-width
  // letters folded, international names in punycode.
  std::string host = url_part(parsed.get(), CURLUPART_HOST);
  if (host.empty()) throw not_web();
  if (host.front() != '[') {
    char* ascii = nullptr;
    int rc = idn2_to_ascii_8z(host.c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    std::unique_ptr<char, decltype(&idn2_free)> owned(ascii, &idn2_free);
    if (rc != IDN2_OK || !ascii) throw not_a_url();
    host = ascii;
    if (!numeric_host_agrees(host)) throw not_a_url();
    if (curl_url_set(parsed.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK) throw not_a_url();
  }
  if (has_encoded_dot_segment(url_part(parsed.get(), CURLUPART_PATH))) throw not_a_url();

  std::string normalized = url_part(parsed.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  if (normalized.empty()) throw not_a_url();
  return normalized;
}

void open_web_link(platform::Opener& opener, std::string_view url) {
  std::string normalized = normalize_web_url(url);
  try {
    opener.open_url(normalized);
  } catch (const AppError& e) {
    throw AppError::general(e.fmt());
  } catch (const std::exception& e) {
    throw AppError::general(e.what());
  }
}

}  // namespace tavlendo::commands

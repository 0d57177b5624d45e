#include "commands/small.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "commands/validate.hpp"
#include "error/error.hpp"
#include "log/log.hpp"
#include "paths/paths.hpp"
#include "files/user_file.hpp"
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
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) throw AppError::io(errno, target.string());
  if (static_cast<uintmax_t>(st.st_size) > kMaxSettingsBytes) {
    throw AppError::localized(AppError::general("設定ファイルが大きすぎます"), "native.settings.tooLarge");
  }
  int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw AppError::io(errno, target.string());
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw AppError::io(err, target.string());
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxSettingsBytes) break;  // grew while we read: refuse below
  }
  ::close(fd);
  if (text.size() > kMaxSettingsBytes) {
    throw AppError::localized(AppError::general("設定ファイルが大きすぎます"), "native.settings.tooLarge");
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

void percent_encode_into(std::string& out, std::string_view part, std::string_view also) {
  static const char* hex = "0123456789ABCDEF";
  for (char ch : part) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || also.find(ch) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
}

}  // namespace

std::string normalize_web_url(std::string_view url) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && blank(url.front())) url.remove_prefix(1);
  while (!url.empty() && blank(url.back())) url.remove_suffix(1);

  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) throw not_a_url();
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) throw not_a_url();
    scheme.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (scheme != "http" && scheme != "https") throw not_web();

  std::string_view rest = url.substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  size_t authority_end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  std::string_view userinfo;
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority, port;
  size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  if (host.empty()) throw not_a_url();
  std::string lower_host;
  bool bracketed = host.front() == '[' && host.back() == ']';
  for (char c : host) {
    if (!bracketed && std::string_view(" #%/:<>?@[\\]^|").find(c) != std::string_view::npos) throw not_a_url();
    if (static_cast<unsigned char>(c) < 0x21) throw not_a_url();
    lower_host.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  std::string port_text;
  if (!port.empty()) {
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw not_a_url();
    }
    unsigned value = static_cast<unsigned>(std::stoul(std::string(port)));
    if (value > 65535) throw not_a_url();
    if (!((scheme == "http" && value == 80) || (scheme == "https" && value == 443))) port_text = std::to_string(value);
  }

  std::string out = scheme + "://";
  if (!userinfo.empty()) {
    percent_encode_into(out, userinfo, "\"#<>?`{}/:;=@[\\]^|");
    out += '@';
  }
  out += lower_host;
  if (!port_text.empty()) out += ":" + port_text;

  size_t query_at = rest.find_first_of("?#");
  std::string path(rest.substr(0, query_at));
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty()) path = "/";
  percent_encode_into(out, path, "\"<>`{}");
  if (query_at != std::string_view::npos) {
    std::string_view tail = rest.substr(query_at);
    size_t hash = tail.find('#');
    std::string_view query = tail.front() == '?' ? tail.substr(0, hash) : std::string_view();
    if (!query.empty()) {
      out += '?';
      percent_encode_into(out, query.substr(1), "\"#<>'");
    }
    if (hash != std::string_view::npos) {
      out += '#';
      percent_encode_into(out, tail.substr(hash + 1), "\"<>`");
    }
  }
  return out;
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

#include "xdw/bridge/bridge.hpp"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <optional>

#include "xdw/bridge/json.hpp"
#include "xdw/convert/inspect.hpp"
#include "xdw/convert/pipeline.hpp"

namespace tavlendo::xdw::bridge {

namespace {

constexpr std::string_view kSwitch = "--xdw-bridge";
constexpr std::string_view kDpiMessage = "--dpi には50〜1200の数値を指定してください";

void print(std::ostream& err, std::string_view text) { err << text << '\n'; }

// The extension of the path's final component, ASCII lower-cased; nothing when it has none. The final
// component skips empty and "." components; ".." and a name whose only dot comes first have none.
// (Lower-casing ASCII only decides the same as full Unicode lower-casing here: no other character
// lower-cases into "pdf" or "json".)
std::optional<std::string> lower_extension(const std::string& path) {
  std::string_view last;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (last.empty() || last == "..") return std::nullopt;
  const size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string ext(last.substr(dot + 1));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// The message that refuses an output path, or nothing when it may be written.
std::optional<std::string> refuse_output(const std::string& path) {
  const auto ext = lower_extension(path);
  if (!ext || (*ext != "pdf" && *ext != "json")) return "書き込み先は .pdf か .json にしてください: " + path;
  struct stat st {};
  // lstat: a link counts as present even when it points nowhere.
  if (::lstat(path.c_str(), &st) == 0) return "書き込み先がすでにあります（上書きしません）: " + path;
  return std::nullopt;
}

// An unsigned 32-bit decimal: optional "+", then digits only, no overflow.
std::optional<uint32_t> parse_u32(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Step after every verb that ran and after the usage errors past the switch: finalise the API.
int finish(BridgeContext& ctx, int code) {
  ctx.api.finalize();
  return code;
}

int run_verb_result(const Result<nlohmann::json>& result, const std::string& json_path, bool add_ok,
                    std::ostream& err) {
  if (!result.ok()) return write_failure_report(json_path, result.error(), err);
  nlohmann::json value = result.value();
  if (add_ok) value["ok"] = true;
  return write_json_file(json_path, value, err);
}

}  // namespace

std::variant<convert::ConvertOptions, std::string> parse_convert_options(std::span<const std::string> args) {
  convert::ConvertOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--jpeg") {
      options.jpeg = true;
    } else if (arg == "--mono") {
      options.color = false;
    } else if (arg == "--dpi") {
      if (i + 1 >= args.size()) return std::string(kDpiMessage);
      const auto dpi = parse_u32(args[++i]);
      if (!dpi || *dpi < 50 || *dpi > 1200) return std::string(kDpiMessage);
      options.dpi = *dpi;
    } else {
      return "不明なオプション: " + arg;
    }
  }
  return options;
}

nlohmann::json failure_report(const XdwError& error) {
  nlohmann::json report = nlohmann::json::object();
  report["ok"] = false;
  report["code"] = std::string(error.report_code());
  report["message"] = error.display();
  report["apiCode"] = error.kind() == XdwError::Kind::Api ? nlohmann::json(uint64_t{error.api_code()}) : nullptr;
  return report;
}

int write_failure_report(const std::string& path, const XdwError& error, std::ostream& err) {
  print(err, error.display());
  write_json_file(path, failure_report(error), err);
  return error.exit_code();
}

int bridge_main(const std::vector<std::string>& args, BridgeContext& ctx) {
  std::ostream& err = ctx.err;
  size_t at = 0;
  while (at < args.size() && args[at] != kSwitch) ++at;
  if (at == args.size()) {
    print(err, kUsage);
    return 2;
  }
  // Position 0 is the verb.
  const std::span<const std::string> rest(args.data() + at + 1, args.size() - at - 1);
  const bool inspect = !rest.empty() && rest[0] == "inspect";
  const bool convert = !rest.empty() && rest[0] == "convert";
  if (!inspect && !convert) {
    print(err, kUsage);
    return finish(ctx, 2);
  }

  const std::vector<size_t> outputs = inspect ? std::vector<size_t>{2} : std::vector<size_t>{2, 3};
  for (size_t pos : outputs) {
    if (pos >= rest.size()) continue;  // the count check below reports it
    if (auto refused = refuse_output(rest[pos])) {
      print(err, *refused);
      return 2;
    }
  }

  if (rest.size() < (inspect ? 3u : 4u)) {
    print(err, kUsage);
    return finish(ctx, 2);
  }

  if (inspect) {
    auto result = ctx.verbs.inspect ? ctx.verbs.inspect(rest[1]) : convert::inspect_document_json(rest[1], ctx.api);
    return finish(ctx, run_verb_result(result, rest[2], false, err));
  }

  // Both outputs are new files: one path for both would leave only the report.
  {
    std::error_code e1, e2;
    const auto pdf = std::filesystem::weakly_canonical(rest[2], e1);
    const auto report = std::filesystem::weakly_canonical(rest[3], e2);
    if (!e1 && !e2 && pdf == report) {
      print(err, "PDFとレポートに同じ書き込み先は使えません: " + rest[3]);
      return 2;
    }
  }
  auto parsed = parse_convert_options(rest.subspan(4));
  if (auto* refused = std::get_if<std::string>(&parsed)) {
    print(err, *refused);
    print(err, kUsage);
    return 2;
  }
  const auto& options = std::get<convert::ConvertOptions>(parsed);
  auto result = ctx.verbs.convert ? ctx.verbs.convert(rest[1], rest[2], options)
                                  : convert::convert_document(rest[1], rest[2], options, ctx.api);
  return finish(ctx, run_verb_result(result, rest[3], true, err));
}

int bridge_main(const std::vector<std::string>& args) {
  try {
    BridgeContext ctx{api::process_slot(), std::cerr};
    return bridge_main(args, ctx);
  } catch (const std::exception& e) {
    // Only resource exhaustion can get here; say so rather than end without a word.
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace tavlendo::xdw::bridge

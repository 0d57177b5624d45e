#pragma once
// Bridge mode: the executable started with "--xdw-bridge" inspects or converts one DocuWorks file, writes
// the result (or a failure report) as a JSON file, prints problems on the standard error stream and ends
// with an exit code: 0 success, 1 failure, 2 command-line error, 3 DocuWorks missing, 4 protected.

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "xdw/api/xdwapi.hpp"
#include "xdw/convert/options.hpp"
#include "xdw/xdw_error.hpp"

namespace tavlendo::xdw::bridge {

// The usage text (three lines joined by line feeds, no final line feed).
inline constexpr std::string_view kUsage =
    "使い方:\n"
    "  --xdw-bridge inspect <in.xdw|xbd> <out.json>\n"
    "  --xdw-bridge convert <in.xdw|xbd> <out.pdf> <report.json> [--dpi N] [--jpeg] [--mono]";

// The verbs the bridge runs. Each answers the JSON value of its result (inspection; conversion report
// without "ok") or its error.
struct Verbs {
  std::function<Result<nlohmann::json>(const std::string& input)> inspect;
  std::function<Result<nlohmann::json>(const std::string& input, const std::string& pdf,
                                       const convert::ConvertOptions& options)>
      convert;
};

// What one bridge run works with. Verbs left empty are the real ones, on `api`.
struct BridgeContext {
  api::ApiSlot& api;
  std::ostream& err;
  Verbs verbs = {};
};

// The entry of bridge mode. `args` is the whole process argument list, program path first; the bridge
// finds the first "--xdw-bridge" itself. Uses the process-wide API binding and the standard error stream;
// answers the exit code. Never throws.
int bridge_main(const std::vector<std::string>& args);
// The same with the binding slot, the error stream and optionally the verbs given.
int bridge_main(const std::vector<std::string>& args, BridgeContext& ctx);

// The options of "convert" (the arguments from position 4 on): "--dpi N" (N 50..1200, digits with an
// optional "+"), "--jpeg", "--mono". Answers the options or the message of the first refused argument.
std::variant<convert::ConvertOptions, std::string> parse_convert_options(std::span<const std::string> args);

// Prints the error's display text, writes the failure report {"apiCode", "code", "message", "ok": false}
// to `path` and answers the error's exit code (3, 4 or 1), whether the report could be written or not.
int write_failure_report(const std::string& path, const XdwError& error, std::ostream& err);

// The failure report's JSON object.
nlohmann::json failure_report(const XdwError& error);

}  // namespace tavlendo::xdw::bridge

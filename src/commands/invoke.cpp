/*
 * Gives the window a set of short commands: arguments are taken from the call by name, a plain
 * function does the work, and its result goes back as JSON, or as null where there is nothing to
 * report. The bodies run inside answer, which gets both the call and the lambda, so no handler
 * replies by itself. Application state is fetched through require_state inside that lambda, at the
 * moment it is needed.
 */
#include "commands/invoke.hpp"

#include "commands/small.hpp"
#include "commands/wire.hpp"
#include "config/config.hpp"
#include "locale/locale.hpp"
#include "pdf/fonts/freetext_ap.hpp"
#include "update/update.hpp"

namespace tavlendo::commands {

void ui_locale_bootstrap_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] { return json_reply(locale::serialize_locale_bootstrap(require_state(shell, call)->locale)); });
}

void set_ui_locale_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    locale::set_ui_locale(Args(call).string("locale"));
    return wire::Reply::null();
  });
}

// Takes the waiting files out of the state instead of just looking at them; a state without a
// waiting list answers [].
void startup_files_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] { return json_reply(startup_files(*require_state(shell, call))); });
}

// The requested count is an upper wish: read_log_tail caps it at 200, so asking for 500 gives at
// most 200 lines.
void read_log_tail_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] { return json_reply(read_log_tail(Args(call).u64("lines"))); });
}

void write_report_file_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    Args args(call);
    // Named locals fix the reading order, path before contents; as arguments of one call they
    // could be read in either order.
    std::string path = args.string("path");
    std::string contents = args.string("contents");
    write_report_file(path, contents);
    return wire::Reply::null();
  });
}

void read_settings_file_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] { return json_reply(read_settings_file(Args(call).string("path"))); });
}

void write_settings_file_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    Args args(call);
    std::string path = args.string("path");
    std::string contents = args.string("contents");
    write_settings_file(path, contents);
    return wire::Reply::null();
  });
}

void update_support_invoke(wire::Shell&, wire::Call call) {
  answer(call, [] {
    auto support = update::update_support(update::install_kind(), platform::process_env(), config::kUpdaterSettings);
    return json_reply(update::to_json(support));
  });
}

void update_log_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    Args args(call);
    std::string message = args.string("message");
    bool error = args.boolean("error");
    update::update_log(message, error);
    return wire::Reply::null();
  });
}

void open_web_link_invoke(wire::Shell& shell, wire::Call call) {
  answer(call, [&] {
    open_web_link(shell.opener(), Args(call).string("url"));
    return wire::Reply::null();
  });
}

void fonts_present_invoke(wire::Shell&, wire::Call call) {
  answer(call, [&] {
    auto present = pdf::freetext_ap::font_files_present(Args(call).strings("files"));
    // Starts as an array because a default JSON value is null: an empty result has to answer [].
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (bool p : present) out.push_back(p);
    return json_reply(out);
  });
}

}  // namespace tavlendo::commands

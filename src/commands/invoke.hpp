#pragma once
// Synchronous command wrappers: each reads its parameters from the call, runs the body on the main
// thread and answers the call once.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

void ui_locale_bootstrap_invoke(wire::Shell& shell, wire::Call call);
void set_ui_locale_invoke(wire::Shell& shell, wire::Call call);
void startup_files_invoke(wire::Shell& shell, wire::Call call);
void read_log_tail_invoke(wire::Shell& shell, wire::Call call);
void write_report_file_invoke(wire::Shell& shell, wire::Call call);
void read_settings_file_invoke(wire::Shell& shell, wire::Call call);
void write_settings_file_invoke(wire::Shell& shell, wire::Call call);
void update_support_invoke(wire::Shell& shell, wire::Call call);
void update_log_invoke(wire::Shell& shell, wire::Call call);
void open_web_link_invoke(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands

#pragma once
// Synchronous command wrappers: each reads its parameters from the call, runs the body on the main
// thread and answers the call once.

#include "lib/call.hpp"
#include "lib/shell.hpp"

namespace tavlendo::commands {

void ui_locale_bootstrap_invoke(lib::Shell& shell, lib::Call call);
void set_ui_locale_invoke(lib::Shell& shell, lib::Call call);
void startup_files_invoke(lib::Shell& shell, lib::Call call);
void read_log_tail_invoke(lib::Shell& shell, lib::Call call);
void write_report_file_invoke(lib::Shell& shell, lib::Call call);
void read_settings_file_invoke(lib::Shell& shell, lib::Call call);
void write_settings_file_invoke(lib::Shell& shell, lib::Call call);
void update_support_invoke(lib::Shell& shell, lib::Call call);
void update_log_invoke(lib::Shell& shell, lib::Call call);
void open_web_link_invoke(lib::Shell& shell, lib::Call call);

}  // namespace tavlendo::commands

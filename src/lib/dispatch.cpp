/*
 * Routes a call to its handler by name through one constant table. invoke_handler() first turns
 * away names shorter or longer than the limits, then scans the table from top to bottom and moves
 * the call into the handler of the first equal name. The limits and the table depend on each
 * other, and a compile-time check keeps them consistent. The result tells only whether a handler
 * was found; answering is left to the handler, and not_handled_text() supplies the words for a
 * name without one.
 */
#include "lib/dispatch.hpp"

#include <algorithm>
#include <array>

#include "commands/basic.hpp"
#include "commands/print.hpp"
#include "commands/desk.hpp"
#include "commands/documents.hpp"
#include "commands/invoke.hpp"
#include "commands/first_page.hpp"
#include "commands/page_geometry.hpp"
#include "commands/page_ops.hpp"
#include "commands/windows.hpp"
#include "commands_tools/ocr.hpp"
#include "commands_tools/clipboard.hpp"
#include "commands_tools/desk.hpp"
#include "commands_tools/docuworks.hpp"
#include "commands_tools/images.hpp"
#include "commands_tools/tools.hpp"

namespace tavlendo::lib {

namespace {

// The name is a view, so it must refer to text that lives as long as the table, as the string
// literals below do.
struct Command {
  std::string_view name;
  wire::Handler handler;
};

// The command table. Synchronous commands answer inside their handler; asynchronous ones move the call
// into a task (commands::spawn_command) and return at once.
constexpr auto kCommands = std::to_array<Command>({
    {"health_check", commands::health_check_invoke},
    {"current_user", commands::current_user_invoke},
    {"ui_locale_bootstrap", commands::ui_locale_bootstrap_invoke},
    {"set_ui_locale", commands::set_ui_locale_invoke},
    {"startup_files", commands::startup_files_invoke},
    {"file_snapshot", commands::file_snapshot_invoke},
    {"read_pdf_file", commands::read_pdf_file_future},
    {"mark_opened", commands::mark_opened_invoke},
    {"list_recent", commands::list_recent_invoke},
    {"remove_recent", commands::remove_recent_invoke},
    {"save_pdf", commands::save_pdf_future},
    {"list_versions", commands::list_versions_invoke},
    {"read_version_file", commands::read_version_file_future},
    {"restore_version", commands::restore_version_future},
    {"delete_version", commands::delete_version_invoke},
    {"read_log_tail", commands::read_log_tail_invoke},
    {"write_report_file", commands::write_report_file_invoke},
    {"read_settings_file", commands::read_settings_file_invoke},
    {"write_settings_file", commands::write_settings_file_invoke},
    {"update_support", commands::update_support_invoke},
    {"update_log", commands::update_log_invoke},
    {"open_web_link", commands::open_web_link_invoke},
    {"take_job_output", commands::take_job_output_invoke},
    {"pdf_info", commands::pdf_info_future},
    {"first_page_preview", commands::first_page_preview_future},
    {"open_print_preview", commands::open_print_preview_invoke},
    {"page_geometry", commands::page_geometry_invoke},
    {"file_page_geometry", commands::file_page_geometry_invoke},
    {"store_page_clip", commands::store_page_clip_future},
    {"apply_page_ops", commands::apply_page_ops_future},
    {"fonts_present", commands::fonts_present_invoke},
    {"add_text_block", commands_tools::add_text_block_future},
    {"apply_overlay", commands_tools::apply_overlay_future},
    {"prepare_print", commands_tools::prepare_print_future},
    {"open_doc_window", commands::open_doc_window_future},
    {"other_window_count", commands::other_window_count_invoke},
    {"take_handoff", commands::take_handoff_invoke},
    {"finish_handoff", commands::finish_handoff_invoke},
    {"ocr_languages", commands::ocr_languages_invoke},
    {"ocr_document", commands_tools::ocr_document_future},
    {"append_ocr_text", commands_tools::append_ocr_text_future},
    {"images_to_pdf", commands_tools::images_to_pdf_future},
    {"docuworks_convert", commands_tools::docuworks_convert_future},
    {"clipboard_set_image", commands_tools::clipboard_set_image_future},
    {"clipboard_image", commands_tools::clipboard_image_future},
    {"desk_known_folders", commands_tools::desk_known_folders_future},
    {"desk_list", commands_tools::desk_list_future},
    {"desk_open_folder", commands_tools::desk_open_folder_future},
    {"desk_import", commands_tools::desk_import_future},
    {"desk_thumbnail", commands_tools::desk_thumbnail_future},
    {"desk_merge", commands_tools::desk_merge_future},
    {"desk_rename", commands::desk_rename_invoke},
    {"desk_move", commands::desk_move_invoke},
    {"desk_create_folder", commands::desk_create_folder_invoke},
    {"desk_trash", commands::desk_trash_invoke},
});

// Set by `save_pdf` and `pdf_info`, both 8 characters long.
constexpr size_t kShortestName = 8;
// Set by names such as `write_settings_file` and `ui_locale_bootstrap`, 19 characters each.
constexpr size_t kLongestName = 19;

// Stops the build when a name falls outside the limits. Without it, a new command of 20 characters
// would compile and yet never be reached, because invoke_handler() would refuse its length first.
// It does not look for repeated names; of two equal entries the first would win.
static_assert(std::all_of(kCommands.begin(), kCommands.end(), [](const Command& c) {
  return c.name.size() >= kShortestName && c.name.size() <= kLongestName;
}));

}  // namespace

// True means that a handler was called and returned, not that its command succeeded; an
// asynchronous one may still be running.
bool invoke_handler(wire::Shell& shell, wire::Call call) {
  // Refers into call, so it must not be used once call has been moved into the handler.
  const std::string& name = call.name;
  if (name.size() < kShortestName || name.size() > kLongestName) return false;
  for (const auto& command : kCommands) {
    if (command.name.size() == name.size() && command.name == name) {
      command.handler(shell, std::move(call));
      return true;
    }
  }
  return false;
}

// For the name `foo` this gives `command foo not found`.
std::string not_handled_text(std::string_view name) { return "command " + std::string(name) + " not found"; }

}  // namespace tavlendo::lib

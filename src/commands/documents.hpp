#pragma once
// Document, version, recent-file and job-output commands.

#include "lib/call.hpp"
#include "lib/shell.hpp"

namespace tavlendo::commands {

// Asynchronous: the body checks the request and runs one blocking step.
void save_pdf_future(lib::Shell& shell, lib::Call call);
void restore_version_future(lib::Shell& shell, lib::Call call);
void read_version_file_future(lib::Shell& shell, lib::Call call);
void read_pdf_file_future(lib::Shell& shell, lib::Call call);
void pdf_info_future(lib::Shell& shell, lib::Call call);

// Synchronous.
void health_check_invoke(lib::Shell& shell, lib::Call call);
void mark_opened_invoke(lib::Shell& shell, lib::Call call);
void file_snapshot_invoke(lib::Shell& shell, lib::Call call);
void list_versions_invoke(lib::Shell& shell, lib::Call call);
void delete_version_invoke(lib::Shell& shell, lib::Call call);
void list_recent_invoke(lib::Shell& shell, lib::Call call);
void remove_recent_invoke(lib::Shell& shell, lib::Call call);
void take_job_output_invoke(lib::Shell& shell, lib::Call call);

}  // namespace tavlendo::commands

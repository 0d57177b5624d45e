#pragma once
// Document, version, recent-file and job-output commands.

#include "wire/call.hpp"
#include "wire/shell.hpp"

namespace tavlendo::commands {

// Asynchronous: the body checks the request and runs one blocking step.
void save_pdf_future(wire::Shell& shell, wire::Call call);
// restore_version {id, password?}: the password, the open document's, serves only the page-count
// check of a protected version ("native.save.versionPassword" when it does not open the version).
void restore_version_future(wire::Shell& shell, wire::Call call);
void read_version_file_future(wire::Shell& shell, wire::Call call);
void read_pdf_file_future(wire::Shell& shell, wire::Call call);
void pdf_info_future(wire::Shell& shell, wire::Call call);

// Synchronous.
void health_check_invoke(wire::Shell& shell, wire::Call call);
void mark_opened_invoke(wire::Shell& shell, wire::Call call);
void file_snapshot_invoke(wire::Shell& shell, wire::Call call);
void list_versions_invoke(wire::Shell& shell, wire::Call call);
void delete_version_invoke(wire::Shell& shell, wire::Call call);
void list_recent_invoke(wire::Shell& shell, wire::Call call);
void remove_recent_invoke(wire::Shell& shell, wire::Call call);
void take_job_output_invoke(wire::Shell& shell, wire::Call call);

}  // namespace tavlendo::commands

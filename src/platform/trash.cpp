/*
 * Moves an item to the trash through GIO and sorts a failure into Unsupported or Failed, keeping
 * GIO's code and text. One shared instance serves every caller.
 */
#include "platform/trash.hpp"

#include <gio/gio.h>

namespace tavlendo::platform {

namespace {

class GioTrash final : public Trash {
 public:
  TrashOutcome trash(const std::filesystem::path& path) override {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* err = nullptr;
    gboolean ok = g_file_trash(file, nullptr, &err);
    g_object_unref(file);
    if (ok) return {};
    TrashOutcome out;
    // The domain is compared as well as the code, because error domains number their codes
    // independently.
    bool unsupported = err && err->domain == G_IO_ERROR && err->code == G_IO_ERROR_NOT_SUPPORTED;
    out.status = unsupported ? TrashOutcome::Status::Unsupported : TrashOutcome::Status::Failed;
    out.code = err ? err->code : -1;
    out.message = err && err->message ? err->message : "";
    if (err) g_error_free(err);
    return out;
  }
};

}  // namespace

Trash& system_trash() {
  static GioTrash trash;
  return trash;
}

}  // namespace tavlendo::platform

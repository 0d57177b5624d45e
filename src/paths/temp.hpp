#pragma once
// The private per-user temporary folder: "$TMPDIR/tavlendo-<uid>" (TMPDIR defaults to /tmp), created
// with mode 0700, owned by the current user and never reached through a symbolic link. qpdf argument
// files and the bridge's work folders live here; the start-up clean-up sweeps it.

#include <filesystem>

#include "platform/env.hpp"

namespace tavlendo::paths {

// Creates the folder when missing and checks it: a real folder (not a link), owned by us, mode 0700
// (a wider mode on our own folder is narrowed). Throws AppError (Io) when it cannot be had safely.
std::filesystem::path private_temp_dir(const platform::Env& env = platform::process_env());

}  // namespace tavlendo::paths

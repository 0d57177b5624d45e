#pragma once
// The verified replace: the last step of a save swaps the flushed temporary file into the target's place
// and proves, by hashing the target from disk, that it now holds exactly the bytes meant.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

#include "files/seams.hpp"

namespace tavlendo::files::save {

inline constexpr int kReplaceAttempts = 8;
inline constexpr std::chrono::milliseconds kReplacePauseStep{150};

// Up to 8 attempts; before attempt n (n >= 1) a pause of n x 150 ms through the seams' clock. Each attempt
// whose temporary file is still there gives it the target's permission bits (when the target exists),
// flushes it and rename(2)s it onto the real target (links resolved, so a link stays a link). After every
// attempt, failed or not, a target that hashes to `expected_hash` ends the call successfully: the
// temporary file is removed (errors ignored) and the folder is flushed so the rename is durable.
// Throws: the hashing error at once; after the last attempt the last rename error (Io), or Localized
// "native.save.contentMismatch" (Validation) when no attempt failed but the content never matched.
// `target_existed` is whether the target existed when the save began; on Linux the swap is the same
// rename either way.
void replace_with_verify(const std::filesystem::path& target, const std::filesystem::path& temp_path,
                         bool target_existed, std::string_view expected_hash, const Seams& seams = {});

// Asked by a create-only save for the name to try after `taken` was found taken; answers a path in the
// same folder.
using NextName = std::function<std::filesystem::path(const std::filesystem::path& taken)>;

// The last step of a create-only save: renames the flushed temporary file onto `target` with the seam's
// rename_noreplace, which never replaces anything. A name found taken (EEXIST) goes to `next_name`, and
// `before_trying` is told each next name before it is tried (the job row follows it). Then the folder is
// flushed so the rename is durable. Answers the path written. Throws Io: the rename's or the folder flush's
// error, or EEXIST when `next_name` answers the taken name again.
std::filesystem::path rename_onto_free_name(std::filesystem::path target, const std::filesystem::path& temp_path,
                                            const NextName& next_name,
                                            const std::function<void(const std::filesystem::path&)>& before_trying,
                                            const Seams& seams = {});

}  // namespace tavlendo::files::save

#pragma once
// Recovery of saves that a crash interrupted: run once at start, before any new save can begin.

#include <cstddef>

#include "db/pool.hpp"
#include "files/seams.hpp"

namespace tavlendo::files::save {

// Closes every save job left "running", "validating" or "replacing": an interrupted swap whose target is
// missing but whose (flushed) temporary file is present is finished by renaming it onto the real target;
// otherwise a leftover temporary file is deleted. A create-only job's swap is a no-replace rename onto the
// name in its row (links not followed): a name taken since the crash keeps what took it. The work folder is removed and the job marked failed
// with "中断されたジョブ（{status}）を回収しました". File errors are logged and do not stop it; a failed
// status update stops it and is thrown (Pool or Database), as is a failure to read the rows. Answers the
// number of interrupted jobs found.
size_t recover_interrupted_jobs(const db::DbPool& pool, const Seams& seams = {});

}  // namespace tavlendo::files::save

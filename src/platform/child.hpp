#pragma once
// A child process started from an argument vector (never through a shell), polled until it ends or its
// time runs out; past the limit it is killed and reaped, so no zombie stays behind.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tavlendo::platform {

// Where the child's standard streams go: -1 keeps the parent's stream (inherited).
struct ChildStreams {
  bool stdin_from_null = false;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Starts `program` with `argv` (argv[0] included) and the parent's environment and current folder.
// SIGPIPE, SIGINT and SIGTERM get their default handling and no signal is blocked in the child.
// Answers the child's id, or throws std::system_error with the spawn's error number.
pid_t spawn_child(const std::string& program, const std::vector<std::string>& argv, const ChildStreams& streams);

struct ChildEnd {
  bool timed_out = false;  // killed and reaped after the limit; `status` is then meaningless
  int status = 0;          // the wait status (WIFEXITED / WEXITSTATUS)
};

// Polls the child without blocking: the first query at once, then one every `poll_interval`. A child still
// running once more than `time_limit` has passed is killed (SIGKILL) and reaped. A failed query throws
// std::system_error and leaves the child running.
ChildEnd wait_child(pid_t pid, std::chrono::milliseconds time_limit, std::chrono::milliseconds poll_interval);

// Kills the child and waits for it to end.
void kill_and_reap(pid_t pid);

}  // namespace tavlendo::platform

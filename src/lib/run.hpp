#pragma once

namespace tavlendo::lib {

// The process entry: bridge mode when any argument is exactly "--xdw-bridge", else application mode.
// Returns the process exit status.
int run(int argc, char** argv);

}  // namespace tavlendo::lib

#include "lib/run.hpp"

namespace tavlendo::lib {

int run(int, char**) { return 0; }

}  // namespace tavlendo::lib

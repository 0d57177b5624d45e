#include "lib/run.hpp"

int main(int argc, char** argv) { return tavlendo::lib::run(argc, argv); }

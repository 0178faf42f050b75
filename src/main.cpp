/*
 * Passes the arguments and standard streams to run_command_line, returning its result.
 */
#include <iostream>

#include "cli/run.hpp"

int main(int argc, char** argv) {
  return fdpreserve::run_command_line(argc, argv, std::cout, std::cerr);
}

/*
 * Hands the arguments after the program name to runTallywren and exits with its status.
 */
#include <string>
#include <vector>

#include "app/startup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tallywren::runTallywren(args);
}

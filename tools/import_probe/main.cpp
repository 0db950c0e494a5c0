// import_probe [--laser] [--inch] [--material WxH] FILE
#include <iostream>
#include <string>
#include <vector>

#include "tools/import_probe/import_probe.hpp"

// Parses the arguments and prints the probe's line. Arguments that are not understood give the
// usage text and exit code 2; a failed import still exits with 0.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto options = quarn_tools::import_probe::parse_arguments(args);
  if (!options) {
    std::cerr << quarn_tools::import_probe::kUsage << "\n";
    return 2;
  }
  std::cout << quarn_tools::import_probe::probe(*options) << "\n";
  return 0;
}

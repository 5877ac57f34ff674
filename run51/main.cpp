#include <iostream>
#include <string>
#include <vector>

#include "run51/run51.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return run51::Main(arguments, std::cout, std::cerr);
}

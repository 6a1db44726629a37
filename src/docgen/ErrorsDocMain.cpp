// Writes docs/errors.md from the message catalogue: to the file named by the one argument,
// or to standard output without one.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "core/ErrorsDoc.h"

int main(int argc, char** argv) {
  const std::string doc = quillex::ErrorsDocument();
  if (argc < 2) {
    std::cout << doc;
    return std::cout.good() ? 0 : 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << doc;
  out.close();
  if (!out) {
    std::cerr << "quillex-errors-doc: can't write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}

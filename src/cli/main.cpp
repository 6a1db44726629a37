// quillex-cli: the program entry. The system's capture library and adapter table, the
// process's own standard streams.
#include <exception>
#include <iostream>

#include "cli/Cli.h"

int main(int argc, char* argv[]) {
  try {
    quillex::SystemNetworkPort network;
    return quillex::cli::RunCli(argc, argv, std::cout, std::cerr, network);
  } catch (const std::exception& error) {
    std::cerr << "quillex-cli: " << error.what() << std::endl;
  }
  return quillex::cli::ExitFailed;
}

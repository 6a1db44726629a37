// The simulated network's file under the Windows file rules, where a file that any
// program holds open cannot be replaced: tools of a fleet read the network while a flash
// writes its new firmware into it, and every write must land, every read see a whole file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "network_file.h"
#include "support/TestSupport.h"

namespace quillex::sim {
namespace {

TEST(NetworkFileTest, WritesLandWhileOtherToolsReadTheNetwork) {
  test::TempDir dir;
  const auto kernel = dir.path();
  ReplaceNetwork(kernel, DemoNetwork());

  std::atomic<bool> writing{true};
  std::atomic<int> readFailures{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (writing) {
        try {
          LoadNetwork(kernel);
        } catch (const NetworkError&) {
          ++readFailures;
        }
        // A tool reads the network once; a pause between reads, as between tools, gives
        // the writer its turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  std::string failure;
  constexpr int Writes = 100;
  for (int n = 1; n <= Writes && failure.empty(); ++n) {
    try {
      UpdateNetwork(kernel, [n](Network& network) { network.targets.front().version = "v" + std::to_string(n); });
    } catch (const NetworkError& e) {
      failure = "write " + std::to_string(n) + ": " + e.what();
    }
  }
  writing = false;
  for (std::thread& reader : readers) reader.join();

  EXPECT_EQ(failure, "");
  EXPECT_EQ(readFailures, 0);
  if (failure.empty()) {
    EXPECT_EQ(LoadNetwork(kernel).targets.front().version, "v" + std::to_string(Writes));
  }
}

}  // namespace
}  // namespace quillex::sim

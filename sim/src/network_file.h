// The network file in a Kernel folder: where it is, reading it, and changing it safely.
// Tools that only read take the file as it is; rename makes every write whole, so a
// reader sees the old file or the new one. Tools that change it hold an advisory lock
// on a lock file beside it for the whole read-modify-write, so two flashes that end at
// the same moment both land.
#pragma once

#include "network.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quillex::sim {

inline constexpr const char* kNetworkFileName = "network.json";
inline constexpr const char* kLockFileName = ".network.lock";

std::filesystem::path NetworkPath(const std::filesystem::path& kernelDir);

// Throws NetworkError naming the file and what is wrong with it.
Network LoadNetwork(const std::filesystem::path& kernelDir);

// The network a network file's text describes. Throws NetworkError naming `source` and
// what is wrong, whatever the text holds.
Network NetworkFromText(std::string_view text, const std::string& source);

// Writes the whole file through a temporary file and a rename. Throws NetworkError.
void SaveNetwork(const std::filesystem::path& kernelDir, const Network& network);

// Locks, reads, lets `change` modify the network, writes it back. Throws NetworkError.
void UpdateNetwork(const std::filesystem::path& kernelDir, const std::function<void(Network&)>& change);

// Writes `network` under the lock, replacing whatever the file held (also a broken one).
void ReplaceNetwork(const std::filesystem::path& kernelDir, const Network& network);

}  // namespace quillex::sim

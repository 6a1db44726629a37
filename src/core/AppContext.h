// The state the main window shares with its commands, and the ports through which the
// commands reach the world. The window owns one AppContext for its whole life; every
// command function takes it by reference. Nothing here is global.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/Mac.h"
#include "core/Ports.h"

namespace quillex {

inline constexpr std::size_t InterfaceRows = 10;
inline constexpr std::size_t DescriptionBufferSize = 1024;
inline constexpr std::size_t DeviceNameBufferSize = 1024;
inline constexpr std::size_t IpTextBufferSize = 20;
inline constexpr std::size_t VersionTextBufferSize = 40;
inline constexpr std::size_t DeviceInfoBufferSize = 512;

// Row N describes item N of both interface lists. Texts are kept within their buffer
// sizes by whoever writes them (see CutToBuffer).
struct InterfaceEntry {
  std::string Description;
  std::string DeviceName;
  std::string IpText;  // dotted IPv4 text, or empty
};

// What the last queries learned about a target.
struct TargetRecord {
  std::string VersionText;     // at most 39 characters
  std::string DeviceInfo;      // at most 511 characters, line feed kept
  std::uint8_t DeviceType = 0;
};

class NetworkPort;  // capture devices and adapter table; defined with the interface list

struct AppContext {
  AppContext(Ui& userInterface, std::filesystem::path appDir)
      : ui(userInterface), AppDir(std::move(appDir)) {}

  Ui& ui;
  NetworkPort* network = nullptr;

  Mac UpgradeMac;
  Mac ProbedMac;
  Mac LocalMac;
  Mac RemoteMac;
  std::string CurrentIp;
  std::array<InterfaceEntry, InterfaceRows> Interfaces{};
  bool InterfaceUsesDhcp = false;
  // The adapter-table failure box has been shown and the table not read since; a
  // lasting failure is reported once, not once a second.
  bool AdapterTableFailureShown = false;
  std::filesystem::path AppDir;  // the current directory at start-up; never changes
  TargetRecord TargetInfo;

  std::filesystem::path KernelDir() const { return AppDir / "Kernel"; }
  std::filesystem::path ToolDir() const { return AppDir / "Tool"; }
};

}  // namespace quillex

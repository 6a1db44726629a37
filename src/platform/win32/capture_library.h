// The capture library (Npcap, or WinPcap before it) as a DLL loaded at run time, so that
// the program starts on a PC without it and says why it lists no interface. Only the
// Windows backend and its tests include this.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/capture_devices.h"

namespace quillex::platform::win32 {

// Where the library may be, in the order tried: Npcap's own folder under the system
// folder, then the system folder itself (WinPcap, or Npcap in its compatible mode).
// Absolute paths only: a DLL of that name in the program's folder is never loaded.
std::vector<std::filesystem::path> CaptureLibraryCandidates();

// The capture devices through the first candidate that loads; FailureKind::LibraryMissing
// when none does.
Result<std::vector<CaptureDevice>> ListCaptureDevicesFrom(const std::vector<std::filesystem::path>& candidates);

}  // namespace quillex::platform::win32

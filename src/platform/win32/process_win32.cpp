#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/process.h"
#include "platform/win32/Utf16.h"

namespace quillex::platform {

namespace {

// Owns the two handles process creation hands back and closes them, the process's
// first, on every path. The program itself is never stopped.
class Win32Child final : public ChildProcess {
 public:
  // Made before the process, so that nothing can fail between its creation and the
  // handles finding their owner.
  Win32Child() { ::ZeroMemory(&info_, sizeof info_); }

  ~Win32Child() override {
    if (info_.hProcess != nullptr) ::CloseHandle(info_.hProcess);
    if (info_.hThread != nullptr) ::CloseHandle(info_.hThread);
  }

  Win32Child(const Win32Child&) = delete;
  Win32Child& operator=(const Win32Child&) = delete;

  PROCESS_INFORMATION& info() { return info_; }

  WaitResult WaitFor(std::chrono::milliseconds timeout) override {
    // Waiting on the handle, not polling the exit code, is what tells a program that
    // ended with 259 (STILL_ACTIVE) from one that still runs.
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1);
    const DWORD waited = ::WaitForSingleObject(info_.hProcess, static_cast<DWORD>(milliseconds));
    if (waited == WAIT_TIMEOUT) return {WaitState::Running, 0};
    if (waited != WAIT_OBJECT_0) return {WaitState::Failed, 0};
    DWORD code = 0;
    if (!::GetExitCodeProcess(info_.hProcess, &code)) return {WaitState::Failed, 0};
    return {WaitState::Exited, static_cast<std::int32_t>(code)};
  }

 private:
  PROCESS_INFORMATION info_;
};

}  // namespace

std::unique_ptr<ChildProcess> StartProcess(const std::filesystem::path& program,
                                           const std::string& argumentText,
                                           const std::filesystem::path& workingDirectory) {
  // Without an application name, the system finds a relative program from our current
  // directory, not from the child's; resolve it the way the caller means it.
  std::filesystem::path resolved = program;
  if (program.is_relative() && !workingDirectory.empty()) resolved = workingDirectory / program;

  // The first, quoted token names the program; a batch file is run by the command
  // interpreter from there. The argument text follows one blank, unchanged.
  std::wstring commandLine = L"\"" + resolved.native() + L"\" " + win32::Widen(argumentText);

  STARTUPINFOW startup;
  ::ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;

  auto child = std::make_unique<Win32Child>();
  const wchar_t* directory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                        nullptr, directory, &startup, &child->info())) {
    return nullptr;
  }
  return child;
}

}  // namespace quillex::platform

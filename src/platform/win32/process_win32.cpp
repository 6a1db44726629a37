#include <windows.h>

#include <cstdint>
#include <utility>

#include "platform/process.h"
#include "platform/win32/Utf16.h"

namespace quillex::platform {

namespace {

// Owns the two handles process creation hands back and closes them, the process's
// first, on every path. The program itself is never stopped.
class Win32Child final : public ChildProcess {
 public:
  explicit Win32Child(const PROCESS_INFORMATION& info) : process_(info.hProcess), thread_(info.hThread) {}

  ~Win32Child() override {
    ::CloseHandle(process_);
    ::CloseHandle(thread_);
  }

  Win32Child(const Win32Child&) = delete;
  Win32Child& operator=(const Win32Child&) = delete;

  WaitResult WaitFor(std::chrono::milliseconds timeout) override {
    // Waiting on the handle, not polling the exit code, is what tells a program that
    // ended with 259 (STILL_ACTIVE) from one that still runs.
    const DWORD waited = ::WaitForSingleObject(process_, static_cast<DWORD>(timeout.count()));
    if (waited == WAIT_TIMEOUT) return {WaitState::Running, 0};
    if (waited != WAIT_OBJECT_0) return {WaitState::Failed, 0};
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_, &code)) return {WaitState::Failed, 0};
    return {WaitState::Exited, static_cast<std::int32_t>(code)};
  }

 private:
  HANDLE process_;
  HANDLE thread_;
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
  PROCESS_INFORMATION info;
  ::ZeroMemory(&info, sizeof info);

  const wchar_t* directory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                        nullptr, directory, &startup, &info)) {
    return nullptr;
  }
  return std::make_unique<Win32Child>(info);
}

}  // namespace quillex::platform

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/win32/Utf16.h"

namespace quillex::platform {

namespace {

// Closes a handle once; null and INVALID_HANDLE_VALUE both mean none.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE handle = nullptr) {
    if (Valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The child, the job object that holds it and what it starts, the server end of its
// output pipe, and the thread that watches them. The watcher blocks in one
// WaitForMultipleObjects on an overlapped read of the pipe, the process handle and a
// stop event of ours, so it wakes only when the tool writes, ends, or we go away.
class Win32Child final : public ChildProcess {
 public:
  // Made before the process, so that nothing can fail between its creation and the
  // handles finding their owner.
  Win32Child() { ::ZeroMemory(&info_, sizeof info_); }

  ~Win32Child() override {
    if (watcher_.joinable()) {
      ::SetEvent(stopEvent_.Get());
      watcher_.join();
    }
    // The job is closed without ending its processes: destroying the child never stops
    // the program.
    if (info_.hProcess != nullptr) ::CloseHandle(info_.hProcess);
    if (info_.hThread != nullptr) ::CloseHandle(info_.hThread);
  }

  Win32Child(const Win32Child&) = delete;
  Win32Child& operator=(const Win32Child&) = delete;

  PROCESS_INFORMATION& info() { return info_; }
  Handle& job() { return job_; }
  Handle& pipe() { return pipe_; }
  Handle& input() { return input_; }

  bool StartWatching(ActivityCallback onActivity) {
    onActivity_ = std::move(onActivity);
    stopEvent_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    readEvent_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent_.Valid() || !readEvent_.Valid()) return false;
    watcher_ = std::thread([this] { Watch(); });
    return true;
  }

  WaitResult WaitFor(std::chrono::milliseconds timeout) override {
    {
      // The watcher sees the end first and drains the pipe before it says so. A zero
      // timeout only looks.
      std::unique_lock lock(mutex_);
      if (timeout.count() > 0) watcherDone_.wait_for(lock, timeout, [this] { return ended_; });
      if (!ended_) return {WaitState::Running, 0};
    }
    // Waiting on the handle, not polling the exit code, is what tells a program that
    // ended with 259 (STILL_ACTIVE) from one that still runs.
    if (::WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) return {WaitState::Failed, 0};
    if (endedJob_) AwaitEmptyJob();
    input_.Reset();
    DWORD code = 0;
    if (!::GetExitCodeProcess(info_.hProcess, &code)) return {WaitState::Failed, 0};
    return {WaitState::Exited, static_cast<std::int32_t>(code)};
  }

  std::string TakeOutput() override {
    std::lock_guard lock(mutex_);
    return pending_.Take();
  }

  bool OutputDropped() override {
    std::lock_guard lock(mutex_);
    return pending_.Truncated();
  }

  bool WriteInput(std::string_view bytes) override {
    if (!input_.Valid()) return false;
    // Our end is in non-blocking mode (PIPE_NOWAIT): a tool that does not read leaves
    // the pipe full and the write short, never a window that hangs.
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 4096));
      if (!::WriteFile(input_.Get(), bytes.data(), count, &written, nullptr) || written == 0) return false;
      bytes.remove_prefix(written);
    }
    return true;
  }

  void CloseInput() override { input_.Reset(); }

  // A console tool without a console window cannot be asked to end, so both end the
  // job: the tool and everything it started.
  void Terminate() override { End(); }
  void Kill() override { End(); }

 private:
  void End() {
    const UINT code = static_cast<UINT>(-1);
    if (job_.Valid() && ::TerminateJobObject(job_.Get(), code)) {
      endedJob_ = true;
      return;
    }
    ::TerminateProcess(info_.hProcess, code);
  }

  // The tool's process may be gone before the programs it started have let go of their
  // files; a stopped tool counts as ended once its whole job has, so that what it held
  // (a work copy, a result file) can be removed or reused at once. Bounded, since a
  // process that cannot be ended must not hang the window.
  void AwaitEmptyJob() {
    const ULONGLONG until = ::GetTickCount64() + 5000;
    for (;;) {
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
      if (!::QueryInformationJobObject(job_.Get(), JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr) ||
          accounting.ActiveProcesses == 0 || ::GetTickCount64() >= until) {
        return;
      }
      ::Sleep(10);
    }
  }

  void Notify(ToolActivity activity) {
    if (onActivity_) onActivity_(activity);
  }

  void Keep(DWORD count) {
    if (count == 0) return;
    std::lock_guard lock(mutex_);
    pending_.Append(std::string_view(buffer_, count));
  }

  // Takes a finished read's bytes. False when the pipe is closed or broken.
  bool FinishRead() {
    DWORD count = 0;
    const BOOL ok = ::GetOverlappedResult(pipe_.Get(), &overlapped_, &count, FALSE);
    Keep(count);
    return ok != FALSE || ::GetLastError() == ERROR_MORE_DATA;
  }

  // Starts the next read, taking at once whatever the pipe already holds. True while a
  // read is pending; false once the pipe is closed.
  bool StartRead() {
    for (;;) {
      ::ResetEvent(readEvent_.Get());
      ::ZeroMemory(&overlapped_, sizeof overlapped_);
      overlapped_.hEvent = readEvent_.Get();
      if (::ReadFile(pipe_.Get(), buffer_, sizeof buffer_, nullptr, &overlapped_)) {
        if (!FinishRead()) return false;
        continue;
      }
      const DWORD error = ::GetLastError();
      if (error == ERROR_IO_PENDING) return true;
      if (error == ERROR_MORE_DATA) {
        FinishRead();
        continue;
      }
      return false;
    }
  }

  void Watch() {
    bool reading = pipe_.Valid() && StartRead();
    Notify(ToolActivity::Output);  // the first read may already have taken output
    for (;;) {
      HANDLE handles[3];
      DWORD count = 0;
      handles[count++] = stopEvent_.Get();
      const DWORD readIndex = reading ? count++ : MAXDWORD;
      if (reading) handles[readIndex] = readEvent_.Get();
      const DWORD processIndex = count++;
      handles[processIndex] = info_.hProcess;
      const DWORD waited = ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
      if (waited == WAIT_OBJECT_0) {
        if (reading) CancelRead();
        return;  // we are going away
      }
      if (reading && waited == WAIT_OBJECT_0 + readIndex) {
        reading = FinishRead() && StartRead();
        Notify(ToolActivity::Output);
        continue;
      }
      break;  // the process ended, or the wait failed
    }
    // What the tool wrote just before it ended is in the pipe; a program it left running
    // may keep the pipe open, so take what is there and stop reading.
    while (reading && ::WaitForSingleObject(readEvent_.Get(), 0) == WAIT_OBJECT_0) {
      reading = FinishRead() && StartRead();
    }
    if (reading) CancelRead();
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    watcherDone_.notify_all();
    Notify(ToolActivity::Ended);
  }

  void CancelRead() {
    ::CancelIoEx(pipe_.Get(), &overlapped_);
    DWORD count = 0;
    if (::GetOverlappedResult(pipe_.Get(), &overlapped_, &count, TRUE)) Keep(count);
  }

  PROCESS_INFORMATION info_;
  Handle job_;
  Handle pipe_;
  Handle input_;  // our end of the tool's input pipe, if it has one
  Handle stopEvent_;
  Handle readEvent_;
  OVERLAPPED overlapped_{};
  char buffer_[65536];
  ActivityCallback onActivity_;

  std::mutex mutex_;
  std::condition_variable watcherDone_;
  OutputTail pending_;
  bool ended_ = false;
  std::atomic<bool> endedJob_{false};  // Stop ended the tool's whole job
  std::thread watcher_;
};

// The attribute list that limits what a child inherits to the handles named. Where the
// system has no such list, Get() is null and the child inherits as before.
class ProcThreadAttributes {
 public:
  template <std::size_t N>
  explicit ProcThreadAttributes(HANDLE (&handles)[N]) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return;
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    initialized_ = true;
    // The same handle twice is refused: the input may be the null device's, never the output.
    if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr,
                                    nullptr)) {
      list_ = list;
    }
  }
  ~ProcThreadAttributes() {
    if (initialized_) ::DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
  }
  ProcThreadAttributes(const ProcThreadAttributes&) = delete;
  ProcThreadAttributes& operator=(const ProcThreadAttributes&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  std::vector<unsigned char> storage_;
  bool initialized_ = false;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A pipe name of ours that no other process and no earlier tool uses.
std::wstring NewPipeName() {
  static std::atomic<unsigned> counter{0};
  return L"\\\\.\\pipe\\quillex-tool-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(++counter) + L"-" + std::to_wstring(::GetTickCount64());
}

}  // namespace

std::unique_ptr<ChildProcess> StartProcess(const std::filesystem::path& program,
                                           const std::string& argumentText,
                                           const std::filesystem::path& workingDirectory,
                                           ActivityCallback onActivity, ToolInput inputFrom) {
  // Without an application name, the system finds a relative program from our current
  // directory, not from the child's; resolve it the way the caller means it.
  std::filesystem::path resolved = program;
  if (program.is_relative() && !workingDirectory.empty()) resolved = workingDirectory / program;

  // The first, quoted token names the program; a batch file is run by the command
  // interpreter from there. The argument text follows one blank, unchanged.
  std::wstring commandLine = L"\"" + resolved.native() + L"\" " + win32::Widen(argumentText);

  auto child = std::make_unique<Win32Child>();

  // Output and errors: one pipe, ours overlapped for reading, the child's end inherited.
  // A single instance, opened by us at once, so nobody else can connect to it.
  const std::wstring pipeName = NewPipeName();
  child->pipe().Reset(::CreateNamedPipeW(pipeName.c_str(),
                                         PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr));
  if (!child->pipe().Valid()) return nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle output(::CreateFileW(pipeName.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  // Input: a pipe whose write end stays ours (so "pause", "set /p" and "choice" wait for
  // an answer), our own standard input, or the null device (a prompt returns at once).
  Handle input;
  if (inputFrom == ToolInput::Pipe) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return nullptr;
    input.Reset(readEnd);
    child->input().Reset(writeEnd);
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (!::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0) || !::SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr)) {
      return nullptr;
    }
  } else if (inputFrom == ToolInput::Inherit) {
    HANDLE own = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
      input.Reset(copy);
    }
  }
  if (!input.Valid()) {
    input.Reset(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!output.Valid() || !input.Valid()) return nullptr;

  STARTUPINFOEXW startup;
  ::ZeroMemory(&startup, sizeof startup);
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.Get();
  startup.StartupInfo.hStdOutput = output.Get();
  startup.StartupInfo.hStdError = output.Get();

  // The tool inherits its two pipe ends and nothing else: while several tools start at
  // once (a fleet's workers), one would otherwise also inherit another's pipe ends, and
  // keep that tool's output open for as long as it runs.
  HANDLE inherited[] = {input.Get(), output.Get()};
  ProcThreadAttributes attributes(inherited);

  // Started suspended, so that it is in the job before it can start anything; without a
  // console window, since its output is shown in ours.
  child->job().Reset(::CreateJobObjectW(nullptr, nullptr));
  DWORD flags = NORMAL_PRIORITY_CLASS | CREATE_NO_WINDOW | CREATE_SUSPENDED;
  if (attributes.Get() != nullptr) {
    startup.lpAttributeList = attributes.Get();
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  } else {
    startup.StartupInfo.cb = sizeof startup.StartupInfo;
  }
  const wchar_t* directory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, directory,
                        &startup.StartupInfo, &child->info())) {
    return nullptr;
  }
  // Where jobs cannot nest, the tool runs without one and Stop ends the tool alone.
  // The job ends its processes when its last handle is closed, ours at our end included:
  // a killed program leaves no tool running.
  if (child->job().Valid()) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(child->job().Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  if (child->job().Valid() && !::AssignProcessToJobObject(child->job().Get(), child->info().hProcess)) {
    child->job().Reset();
  }
  ::ResumeThread(child->info().hThread);

  // Only the child holds the write end now, so its end (and its children's) closes the pipe.
  output.Reset();
  input.Reset();
  if (!child->StartWatching(std::move(onActivity))) {
    // The tool runs; without a watcher its end cannot be seen, so it is ended.
    child->Kill();
    return nullptr;
  }
  return child;
}

KeptInTools::KeptInTools(std::intptr_t handle) : handle_(handle) {}
KeptInTools::~KeptInTools() = default;

}  // namespace quillex::platform

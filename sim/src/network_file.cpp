#include "network_file.h"
#include "path_text.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace quillex::sim {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Holds an exclusive lock on the Kernel folder's lock file for its lifetime.
class FileLock {
public:
    explicit FileLock(const fs::path& kernelDir) {
        // The lock is on a file of its own because SaveNetwork replaces the network file by
        // rename; a lock on that file would stay with the old one.
        const fs::path path = kernelDir / kLockFileName;
        // Sharing for read and write lets other processes open the file too, so they wait at the
        // lock below instead of failing here.
        handle_ = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            throw NetworkError("cannot open lock file " + PathText(path) + ": " + SystemMessage(::GetLastError()));
        OVERLAPPED whole{};
        // Waits until the lock is free, as no fail-immediately flag is given. Locking one byte at
        // offset 0 is enough, since all users lock the same byte, and it works on an empty file.
        if (!::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
            // The reason is read before CloseHandle, which may change the last error. The handle
            // is closed by hand because the destructor does not run when a constructor throws.
            const std::string reason = SystemMessage(::GetLastError());
            ::CloseHandle(handle_);
            throw NetworkError("cannot lock " + PathText(path) + ": " + reason);
        }
    }
    ~FileLock() { ::CloseHandle(handle_); }  // closing releases the lock
    // A copy would close the same handle a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    static std::string SystemMessage(DWORD code) { return std::system_category().message(static_cast<int>(code)); }
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

unsigned long ProcessId() { return ::GetCurrentProcessId(); }
#else
// Holds an exclusive flock on the Kernel folder's lock file for its lifetime.
class FileLock {
public:
    explicit FileLock(const fs::path& kernelDir) {
        const fs::path path = kernelDir / kLockFileName;
        // O_CLOEXEC matters because a flock belongs to the open file: a started program that
        // inherited the descriptor would keep the lock after this process closed it.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) throw NetworkError("cannot open lock file " + PathText(path) + ": " + std::strerror(errno));
        while (::flock(fd_, LOCK_EX) != 0) {
            // A signal can interrupt the wait without any real failure, so the call is repeated.
            if (errno == EINTR) continue;
            // The text is saved before close(), which may change errno.
            const std::string reason = std::strerror(errno);
            ::close(fd_);
            throw NetworkError("cannot lock " + PathText(path) + ": " + reason);
        }
    }
    ~FileLock() { ::close(fd_); }  // closing releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }
#endif

}  // namespace

fs::path NetworkPath(const fs::path& kernelDir) { return kernelDir / kNetworkFileName; }

#ifdef _WIN32
// Windows refuses to replace a file that another process has open, and for a moment to
// open one that is being replaced. In a fleet, one worker's tool reads the network file
// while another's flash writes it back, so both try again for a while before giving up:
// `again` is called every 10 ms, for up to 5 s, until it returns true.
template <typename Again>
void RetryWhileBusy(Again again) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (again()) return;
    }
}
#endif

Network LoadNetwork(const fs::path& kernelDir) {
    const fs::path path = NetworkPath(kernelDir);
    std::ifstream in(path, std::ios::binary);
#ifdef _WIN32
    if (!in && fs::exists(path)) RetryWhileBusy([&] {
        in.clear();
        in.open(path, std::ios::binary);
        return in.is_open() || !fs::exists(path);
    });
#endif
    if (!in)
        throw NetworkError("no network file " + PathText(path) +
                           " (\"quillex-sim reset " + PathText(kernelDir) + "\" writes the demo network)");
    std::ostringstream text;
    text << in.rdbuf();
    return NetworkFromText(text.str(), PathText(path));
}

Network NetworkFromText(std::string_view text, const std::string& source) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Not only syntax: a number too large for a double is out_of_range.
        throw NetworkError(source + " is not valid JSON: " + e.what());
    }
    try {
        return NetworkFromJson(json);
    } catch (const NetworkError& e) {
        // Puts the source before the path from Reader, giving for example: network.json:
        // targets[1]: missing "mac".
        throw NetworkError(source + ": " + e.what());
    }
}

void SaveNetwork(const fs::path& kernelDir, const Network& network) {
    const fs::path path = NetworkPath(kernelDir);
    const fs::path temp = PathFromText(PathText(path) + ".tmp" + std::to_string(ProcessId()));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << NetworkToJson(network).dump(2) << '\n';
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw NetworkError("cannot write " + PathText(temp));
        }
    }
    std::error_code error;
    fs::rename(temp, path, error);
#ifdef _WIN32
    if (error) RetryWhileBusy([&] {
        error.clear();
        fs::rename(temp, path, error);
        return !error;
    });
#endif
    if (error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw NetworkError("cannot replace " + PathText(path) + ": " + error.message());
    }
}

void UpdateNetwork(const fs::path& kernelDir, const std::function<void(Network&)>& change) {
    const FileLock lock(kernelDir);
    Network network = LoadNetwork(kernelDir);
    // If `change` throws, nothing is saved and the lock is released. It must not call
    // UpdateNetwork or ReplaceNetwork on the same folder: the second lock would wait for the first
    // without end.
    change(network);
    SaveNetwork(kernelDir, network);
}

// Does not load the old file, which is why a missing or unreadable one is no obstacle.
void ReplaceNetwork(const fs::path& kernelDir, const Network& network) {
    const FileLock lock(kernelDir);
    SaveNetwork(kernelDir, network);
}

}  // namespace quillex::sim

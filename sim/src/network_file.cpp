#include "network_file.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillex::sim {
namespace fs = std::filesystem;

namespace {

// Holds an exclusive flock on the Kernel folder's lock file for its lifetime.
class FileLock {
public:
    explicit FileLock(const fs::path& kernelDir) {
        const fs::path path = kernelDir / kLockFileName;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) throw NetworkError("cannot open lock file " + path.string() + ": " + std::strerror(errno));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const std::string reason = std::strerror(errno);
            ::close(fd_);
            throw NetworkError("cannot lock " + path.string() + ": " + reason);
        }
    }
    ~FileLock() { ::close(fd_); }  // closing releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

fs::path NetworkPath(const fs::path& kernelDir) { return kernelDir / kNetworkFileName; }

Network LoadNetwork(const fs::path& kernelDir) {
    const fs::path path = NetworkPath(kernelDir);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw NetworkError("no network file " + path.string() +
                           " (\"quillex-sim reset " + kernelDir.string() + "\" writes the demo network)");
    std::ostringstream text;
    text << in.rdbuf();
    return NetworkFromText(text.str(), path.string());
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
        throw NetworkError(source + ": " + e.what());
    }
}

void SaveNetwork(const fs::path& kernelDir, const Network& network) {
    const fs::path path = NetworkPath(kernelDir);
    const fs::path temp = path.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << NetworkToJson(network).dump(2) << '\n';
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw NetworkError("cannot write " + temp.string());
        }
    }
    std::error_code error;
    fs::rename(temp, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw NetworkError("cannot replace " + path.string() + ": " + error.message());
    }
}

void UpdateNetwork(const fs::path& kernelDir, const std::function<void(Network&)>& change) {
    const FileLock lock(kernelDir);
    Network network = LoadNetwork(kernelDir);
    change(network);
    SaveNetwork(kernelDir, network);
}

void ReplaceNetwork(const fs::path& kernelDir, const Network& network) {
    const FileLock lock(kernelDir);
    SaveNetwork(kernelDir, network);
}

}  // namespace quillex::sim

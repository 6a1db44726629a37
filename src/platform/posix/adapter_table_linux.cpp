// The adapter table on Linux: a netlink address dump on a socket kept open, and the
// DHCP evidence of linux_net.h while the interface holds no lease. A second socket hears
// the kernel's own news of every address and link change; while it has heard none, a
// look-up uses the interface's index and addresses from the last dump, since the kernel
// would answer the same again. The status timer looks up twice a second, and a dump is
// four system calls where asking for news is one.
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/adapter_table.h"
#include "platform/posix/linux_net.h"

namespace quillex::platform {

namespace {

using linuxnet::Ipv4Address;

PlatformFailure SystemFailure(const char* what, int error) {
  return {error == EACCES || error == EPERM ? FailureKind::PermissionDenied : FailureKind::SystemError,
          std::string(what) + ": " + std::strerror(error)};
}

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

class LinuxAdapterTable : public AdapterTable {
 public:
  LinuxAdapterTable() : evidence_(linuxnet::HostPaths{}, linuxnet::QueryNmIpv4Method) {}

  AdapterLookup Find(const std::string& captureName) override {
    if (auto failure = EnsureOpen()) return *failure;
    if (captureName.empty() || captureName.size() >= IFNAMSIZ) return std::optional<AdapterRecord>{};

    if (NewsArrived()) known_.clear();
    if (const auto known = known_.find(captureName); known != known_.end()) return Record(captureName, known->second);

    ifreq request{};
    std::memcpy(request.ifr_name, captureName.data(), captureName.size());
    if (::ioctl(ioctlSocket_.get(), SIOCGIFINDEX, &request) != 0) {
      if (errno == ENODEV) return std::optional<AdapterRecord>{};  // no such interface (any more)
      return SystemFailure("SIOCGIFINDEX", errno);
    }
    const int ifindex = request.ifr_ifindex;

    std::vector<Ipv4Address> addresses;
    if (auto failure = DumpAddresses(ifindex, addresses)) {
      netlink_.Reset();  // start afresh on the next look-up
      return *failure;
    }
    const KnownInterface found{ifindex, linuxnet::ChooseAddress(addresses)};
    // Kept only while news is heard: without it, every look-up asks the kernel.
    if (news_.valid()) known_.emplace(captureName, found);
    return Record(captureName, found);
  }

 private:
  struct KnownInterface {
    int ifindex = 0;
    linuxnet::AddressChoice choice;
  };

  AdapterLookup Record(const std::string& captureName, const KnownInterface& known) {
    AdapterRecord record;
    record.name = captureName;
    record.ipText = known.choice.ipText;
    record.dhcpEnabled = known.choice.lease ||
                         evidence_.UsesDhcp(known.ifindex, captureName, linuxnet::DhcpEvidence::Clock::now());
    return std::optional<AdapterRecord>{record};
  }

  // Opens the news socket; on failure look-ups go on without it, asking every time.
  void ListenForNews() {
    news_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!news_.valid()) return;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(news_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) news_.Reset();
  }

  // Whether the kernel told of any change since the last call. The kernel queues its
  // news before the call that made the change returns, so a look-up after a change
  // always hears of it. A queue that overflowed lost news, which counts as news.
  bool NewsArrived() {
    if (!news_.valid()) return true;
    bool arrived = false;
    for (;;) {
      const ssize_t received = ::recv(news_.get(), buffer_.data(), buffer_.size(), MSG_DONTWAIT);
      if (received > 0) {
        arrived = true;
        continue;
      }
      if (received < 0 && errno == EINTR) continue;
      if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return arrived;
      // The queue overflowed (ENOBUFS), or the socket failed: news may be lost.
      if (received < 0 && errno != ENOBUFS) news_.Reset();
      return true;
    }
  }

  std::optional<PlatformFailure> EnsureOpen() {
    if (!ioctlSocket_.valid()) {
      ioctlSocket_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
      if (!ioctlSocket_.valid()) return SystemFailure("socket(AF_INET)", errno);
    }
    if (!netlink_.valid()) {
      // News first, so a change made while the dump runs is heard of afterwards.
      known_.clear();
      ListenForNews();
      netlink_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
      if (!netlink_.valid()) return SystemFailure("socket(AF_NETLINK)", errno);
      // Ask the kernel to dump only the interface asked for (Linux 4.20 and later);
      // older kernels dump all and we filter below.
      const int on = 1;
      (void)::setsockopt(netlink_.get(), SOL_NETLINK, NETLINK_GET_STRICT_CHK, &on, sizeof on);
      // Never hang the window on a silent kernel.
      timeval timeout{1, 0};
      (void)::setsockopt(netlink_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      sockaddr_nl local{};
      local.nl_family = AF_NETLINK;
      if (::bind(netlink_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        netlink_.Reset();
        return SystemFailure("bind(netlink)", error);
      }
    }
    return std::nullopt;
  }

  std::optional<PlatformFailure> DumpAddresses(int ifindex, std::vector<Ipv4Address>& addresses) {
    struct {
      nlmsghdr header;
      ifaddrmsg body;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++sequence_;
    request.body.ifa_family = AF_INET;
    request.body.ifa_index = static_cast<unsigned>(ifindex);

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink_.get(), &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
      return SystemFailure("netlink send", errno);
    }

    for (;;) {
      const ssize_t received = ::recv(netlink_.get(), buffer_.data(), buffer_.size(), 0);
      if (received < 0) {
        if (errno == EINTR) continue;
        return SystemFailure("netlink receive", errno);
      }
      const linuxnet::DumpStep step =
          linuxnet::ReadAddressReply(buffer_.data(), static_cast<std::size_t>(received), sequence_, ifindex, addresses);
      if (step.progress == linuxnet::DumpProgress::Done) return std::nullopt;
      if (step.progress == linuxnet::DumpProgress::Failed) return SystemFailure("netlink dump", step.error);
    }
  }

  FileDescriptor ioctlSocket_;
  FileDescriptor netlink_;
  FileDescriptor news_;  // the kernel's news of address and link changes
  std::map<std::string, KnownInterface> known_;  // by name, as of the last dump
  std::uint32_t sequence_ = 0;
  alignas(nlmsghdr) std::array<char, 32768> buffer_{};
  linuxnet::DhcpEvidence evidence_;
};

}  // namespace

std::unique_ptr<AdapterTable> OpenAdapterTable() { return std::make_unique<LinuxAdapterTable>(); }

}  // namespace quillex::platform

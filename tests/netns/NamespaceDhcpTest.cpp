// The interface status against a real DHCP server and client, in two network
// namespaces joined by a veth pair: dnsmasq serves 198.18.0.0/24 on one side, dhclient
// asks on the other, and the status look-up runs inside the client's namespace.
//
// Needs root (namespaces, veth). It touches nothing of the host's: addresses live only
// in the test's own namespaces, the client runs with private mounts (an overlay on /etc
// for its resolv.conf, its own /run and lease folder), every process id started is
// recorded and only those are ended, every wait is bounded, and the namespaces are
// deleted even on failure.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/InterfaceStatus.h"
#include "net/NetworkPort.h"
#include "support/TestSupport.h"

extern char** environ;

namespace quillex {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool ProgramExists(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
    if (::access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

class NamespaceDhcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to create network namespaces and a veth pair";
    for (const char* program : {"ip", "dnsmasq", "dhclient", "unshare", "mount"}) {
      if (!ProgramExists(program)) GTEST_SKIP() << program << " is not installed";
    }
    const std::string id = std::to_string(::getpid() % 100000);
    server_ = "qx-srv-" + id;
    client_ = "qx-cli-" + id;
    serverIf_ = "qxs" + id;
    clientIf_ = "qxc" + id;

    if (Run({"ip", "netns", "add", server_}) != 0) GTEST_SKIP() << "ip netns is not available here";
    serverCreated_ = true;
    ASSERT_EQ(Run({"ip", "netns", "add", client_}), 0);
    clientCreated_ = true;
    ASSERT_EQ(Run({"ip", "link", "add", serverIf_, "type", "veth", "peer", "name", clientIf_}), 0);
    ASSERT_EQ(Run({"ip", "link", "set", serverIf_, "netns", server_}), 0);
    ASSERT_EQ(Run({"ip", "link", "set", clientIf_, "netns", client_}), 0);
    ASSERT_EQ(Run({"ip", "-n", server_, "addr", "add", "198.18.0.1/24", "dev", serverIf_}), 0);
    for (const auto& [ns, link] : {std::pair{server_, serverIf_}, {server_, std::string("lo")},
                                   {client_, clientIf_}, {client_, std::string("lo")}}) {
      ASSERT_EQ(Run({"ip", "-n", ns, "link", "set", link, "up"}), 0);
    }

    // The look-ups below run inside the client's namespace.
    home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + client_).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(home_, 0);
    ASSERT_GE(target, 0);
    const int joined = ::setns(target, CLONE_NEWNET);
    ::close(target);
    ASSERT_EQ(joined, 0);
    inClient_ = true;

    port_ = std::make_unique<SystemNetworkPort>();
    ctx_.network = port_.get();
    ctx_.Interfaces[0].DeviceName = clientIf_;
  }

  void TearDown() override {
    port_.reset();
    for (pid_t pid : started_) Stop(pid);
    if (inClient_) {
      EXPECT_EQ(::setns(home_, CLONE_NEWNET), 0);
    }
    if (home_ >= 0) ::close(home_);
    // Deleting a namespace also removes its end of the veth pair.
    if (clientCreated_) {
      EXPECT_EQ(Run({"ip", "netns", "del", client_}), 0);
    }
    if (serverCreated_) {
      EXPECT_EQ(Run({"ip", "netns", "del", server_}), 0);
    }
  }

  // Starts a program (output to `log`) and records its process id.
  pid_t Start(const std::vector<std::string>& args, const std::filesystem::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    started_.push_back(pid);
    return pid;
  }

  // Runs a short command to its end (at most 10 s); its exit code, or -1.
  int Run(const std::vector<std::string>& args) {
    const pid_t pid = Start(args, dir_.path() / "commands.log");
    if (pid < 0) return -1;
    started_.pop_back();
    int status = 0;
    if (!WaitFor(pid, 10s, status)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static bool WaitFor(pid_t pid, Clock::duration limit, int& status) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Ends one process this test started: asked first, forced after 3 s.
  void Stop(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    ::kill(pid, SIGTERM);
    if (WaitFor(pid, 3s, status)) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }

  void Forget(pid_t pid) { std::erase(started_, pid); }

  template <typename Condition>
  static bool Eventually(Clock::duration limit, Condition condition) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return condition();
  }

  static std::string Comm(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
  }

  // The client interface's IPv4 address as the kernel has it, or "".
  std::string KernelAddress() {
    const auto out = dir_.path() / "addr.txt";
    std::filesystem::remove(out);
    const pid_t pid = Start({"ip", "-4", "-o", "addr", "show", "dev", clientIf_}, out);
    started_.pop_back();
    int status = 0;
    if (pid < 0 || !WaitFor(pid, 5s, status)) return "";
    std::istringstream words(test::ReadFile(out));
    std::string word;
    while (words >> word) {
      if (word == "inet" && words >> word) return word.substr(0, word.find('/'));
    }
    return "";
  }

  // One tick of the status logic, checked whole.
  void ExpectStatus(const std::string& caption, PanelColour colour, bool ready, bool notice) {
    const InterfaceStatus status = ShowInterfaceStatus(ctx_, 0);
    ASSERT_TRUE(status.panel.has_value()) << "no adapter record for " << clientIf_;
    EXPECT_EQ(status.panel->caption, caption);
    EXPECT_EQ(status.panel->colour, colour);
    EXPECT_EQ(status.ready, ready);
    EXPECT_EQ(ShowDhcpNotice(ctx_), notice);
    EXPECT_TRUE(ui_.messages.empty());
  }

  test::TempDir dir_;
  test::RecordingUi ui_;
  AppContext ctx_{ui_, dir_.path()};
  std::unique_ptr<SystemNetworkPort> port_;
  std::vector<pid_t> started_;
  std::string server_, client_, serverIf_, clientIf_;
  bool serverCreated_ = false;
  bool clientCreated_ = false;
  bool inClient_ = false;
  int home_ = -1;
};

TEST_F(NamespaceDhcpTest, EveryChangeShowsOnTheNextTick) {
  const auto& tmp = dir_.path();
  test::WriteFile(tmp / "dhclient.conf", "initial-interval 1;\nbackoff-cutoff 2;\nrequest subnet-mask, broadcast-address;\n");

  // The client waits: no server yet. It runs with private mounts: /etc is an overlay
  // whose changes (resolv.conf, hook output) land in our folder, /run and the lease
  // folder are empty tmpfs. Any failed mount stops it before dhclient runs.
  std::filesystem::create_directories(tmp / "etc-upper");
  std::filesystem::create_directories(tmp / "etc-work");
  const pid_t dhclient = Start(
      {"ip", "netns", "exec", client_, "unshare", "--mount", "--propagation", "private", "sh", "-euc",
       "mount -t overlay qx-etc -o \"lowerdir=/etc,upperdir=$1/etc-upper,workdir=$1/etc-work\" /etc\n"
       "mount -t tmpfs qx-run /run\n"
       "if [ -d /var/lib/dhcp ]; then mount -t tmpfs qx-leases /var/lib/dhcp; fi\n"
       "exec dhclient -d -4 -v -cf \"$1/dhclient.conf\" -pf \"$1/dhclient.pid\" -lf \"$1/dhclient.leases\" \"$2\"",
       "sh", tmp.string(), clientIf_},
      tmp / "dhclient.log");
  ASSERT_GT(dhclient, 0);
  ASSERT_TRUE(Eventually(5s, [&] { return Comm(dhclient) == "dhclient"; })) << test::ReadFile(tmp / "dhclient.log");

  ExpectStatus(" <dynamic IP>:   ----  Not Ready", PanelColour::Red, false, true);
  EXPECT_EQ(ctx_.Interfaces[0].IpText, "0.0.0.0");

  const pid_t dnsmasq = Start({"ip", "netns", "exec", server_, "dnsmasq", "--keep-in-foreground",
                               "--conf-file=/dev/null", "--port=0", "--bind-interfaces", "--interface=" + serverIf_,
                               "--dhcp-range=198.18.0.50,198.18.0.60,255.255.255.0,2m",
                               "--dhcp-leasefile=" + (tmp / "dnsmasq.leases").string(), "--pid-file",
                               "--user=root", "--group=root"},
                              tmp / "dnsmasq.log");
  ASSERT_GT(dnsmasq, 0);

  // Lease obtained.
  std::string leased;
  ASSERT_TRUE(Eventually(30s, [&] { return !(leased = KernelAddress()).empty(); }))
      << test::ReadFile(tmp / "dhclient.log") << test::ReadFile(tmp / "dnsmasq.log");
  ASSERT_EQ(leased.rfind("198.18.0.", 0), 0u) << leased;
  ExpectStatus(" <dynamic IP>: " + leased, PanelColour::Aqua, true, false);
  EXPECT_EQ(ctx_.Interfaces[0].IpText, leased);

  // Address lost while the client still runs.
  ASSERT_EQ(Run({"ip", "-n", client_, "addr", "flush", "dev", clientIf_}), 0);
  ExpectStatus(" <dynamic IP>:   ----  Not Ready", PanelColour::Red, false, true);

  // The client ends; the interface gets a fixed address.
  Stop(dhclient);
  Forget(dhclient);
  ASSERT_EQ(Run({"ip", "-n", client_, "addr", "flush", "dev", clientIf_}), 0);
  ASSERT_EQ(Run({"ip", "-n", client_, "addr", "add", "198.18.0.20/24", "dev", clientIf_}), 0);
  ExpectStatus(" <fixed IP>: 198.18.0.20", PanelColour::Aqua, true, false);

  // And loses it: a fixed configuration waits for nobody, so no notice.
  ASSERT_EQ(Run({"ip", "-n", client_, "addr", "flush", "dev", clientIf_}), 0);
  ExpectStatus(" <fixed IP>:   ----  Not Ready", PanelColour::Red, false, false);
}

// The look-up keeps what the kernel last said of an interface until the kernel tells of
// a change; every change must show on the very next look-up, however soon it comes.
TEST_F(NamespaceDhcpTest, EachAddressAndLinkChangeShowsOnTheVeryNextLookUp) {
  ExpectStatus(" <fixed IP>:   ----  Not Ready", PanelColour::Red, false, false);
  ExpectStatus(" <fixed IP>:   ----  Not Ready", PanelColour::Red, false, false);  // unchanged, kept
  for (const std::string address : {"198.18.0.21", "198.18.0.22", "198.18.0.23"}) {
    ASSERT_EQ(Run({"ip", "-n", client_, "addr", "add", address + "/24", "dev", clientIf_}), 0);
    ExpectStatus(" <fixed IP>: " + address, PanelColour::Aqua, true, false);
    ASSERT_EQ(Run({"ip", "-n", client_, "addr", "del", address + "/24", "dev", clientIf_}), 0);
    ExpectStatus(" <fixed IP>:   ----  Not Ready", PanelColour::Red, false, false);
  }
  // An address with a lifetime is a lease; replaced by the same address without one, it
  // is not.
  ASSERT_EQ(Run({"ip", "-n", client_, "addr", "add", "198.18.0.30/24", "dev", clientIf_, "valid_lft", "600",
                 "preferred_lft", "600"}),
            0);
  ExpectStatus(" <dynamic IP>: 198.18.0.30", PanelColour::Aqua, true, false);
  ASSERT_EQ(Run({"ip", "-n", client_, "addr", "replace", "198.18.0.30/24", "dev", clientIf_, "valid_lft", "forever",
                 "preferred_lft", "forever"}),
            0);
  ExpectStatus(" <fixed IP>: 198.18.0.30", PanelColour::Aqua, true, false);

  // Renamed away, the name stands for no interface; renamed back, it is found again.
  ASSERT_EQ(Run({"ip", "-n", client_, "link", "set", clientIf_, "down"}), 0);
  ASSERT_EQ(Run({"ip", "-n", client_, "link", "set", clientIf_, "name", clientIf_ + "x"}), 0);
  EXPECT_FALSE(ShowInterfaceStatus(ctx_, 0).panel.has_value());
  ASSERT_EQ(Run({"ip", "-n", client_, "link", "set", clientIf_ + "x", "name", clientIf_}), 0);
  ExpectStatus(" <fixed IP>: 198.18.0.30", PanelColour::Aqua, true, false);
}

}  // namespace
}  // namespace quillex

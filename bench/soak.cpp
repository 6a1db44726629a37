// Soak: the main window kept busy far longer than a technician would keep it, to show
// that nothing it holds grows. Two phases, each measured from the end of a short warm-up
// to its own end:
//
//  1. The status timer sped up until it has made the given number of interface look-ups
//     while the interfaces come and go: an adapter gets and loses its address, switches
//     to DHCP, vanishes and comes back, the adapter table cannot be read for a while (its
//     box is answered), and the Diagnostic tab's selection changes now and then.
//  2. Get Version run again and again on the simulated network (three Kernel tools each),
//     every "Success" box answered.
//
// For each phase it prints resident memory and open file descriptors at the start and at
// the end. Freed heap is handed back to the system before each measurement, so what
// remains is memory still held.
//
//   bench_soak [--short] [--system]
//     --short    10,000 look-ups and 50 runs instead of 100,000 and 1,000
//     --system   phase 1 on the system's own capture devices and adapter table, in a
//                network namespace of its own where a veth interface loses and gets its
//                address, vanishes and comes back, changed with `ip` (needs root);
//                without it the interfaces are a fake network port
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "net/NetworkPort.h"
#include "ui_MainForm.h"

namespace {

using quillex::NetworkPort;
using quillex::TMainForm;
namespace platform = quillex::platform;

struct Usage {
  long rssKiB = 0;
  long fds = 0;
};

Usage Measure() {
  malloc_trim(0);
  Usage usage;
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  usage.rssKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++usage.fds;
  return usage;
}

void Report(const Usage& start, const Usage& end) {
  std::printf("  resident memory   %ld KiB -> %ld KiB   growth %+ld KiB\n", start.rssKiB, end.rssKiB,
              end.rssKiB - start.rssKiB);
  // The directory listing holds one descriptor of its own at both ends.
  std::printf("  open descriptors  %ld -> %ld   growth %+ld\n", start.fds, end.fds, end.fds - start.fds);
}

// Runs the event loop until `done` holds.
void RunUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(5);
  loop.exec();
}

// Answers every message box the window opens, as a patient technician would.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++answered;
        if (box->windowTitle() == QStringLiteral("Success")) ++successes;
        box->done(QMessageBox::Ok);
      }
    });
    timer_.start(2);
  }
  int answered = 0;
  int successes = 0;

 private:
  QTimer timer_;
};

// Two adapters: eth1 is steady; eth0 changes every 250 look-ups through the states a
// cable and a DHCP server put it in; then the whole table cannot be read for a while.
class ChangingNetwork : public NetworkPort {
 public:
  platform::Result<std::vector<platform::CaptureDevice>> ListCaptureDevices() override {
    std::vector<platform::CaptureDevice> devices(2);
    devices[0].name = "eth0";
    devices[0].description = "Changing adapter";
    devices[1].name = "eth1";
    devices[1].description = "Steady adapter";
    return devices;
  }

  platform::AdapterLookup LookUpAdapter(const std::string& captureName) override {
    ++lookUps;
    const long state = lookUps / 250 % 5;
    if (state == 4) return platform::PlatformFailure{platform::FailureKind::SystemError, "table busy"};
    if (captureName != "eth0") return std::optional<platform::AdapterRecord>{{captureName, false, "198.51.100.2"}};
    switch (state) {
      case 0: return std::optional<platform::AdapterRecord>{{captureName, false, "192.0.2.2"}};
      case 1: return std::optional<platform::AdapterRecord>{{captureName, true, "0.0.0.0"}};
      case 2: return std::optional<platform::AdapterRecord>{};
      default: return std::optional<platform::AdapterRecord>{{captureName, true, "192.0.2.3"}};
    }
  }

  long lookUps = 0;
};

// The system's port, counted.
class CountingNetwork : public NetworkPort {
 public:
  platform::Result<std::vector<platform::CaptureDevice>> ListCaptureDevices() override {
    return system_.ListCaptureDevices();
  }
  platform::AdapterLookup LookUpAdapter(const std::string& captureName) override {
    ++lookUps;
    return system_.LookUpAdapter(captureName);
  }
  long lookUps = 0;

 private:
  quillex::SystemNetworkPort system_;
};

// A veth pair: containers often lack the dummy interface type.
constexpr const char* Dummy = "qxsoak0";

void MakeDummy() {
  std::system((std::string("ip link add ") + Dummy + " type veth peer name qxsoak1 >/dev/null 2>&1 && ip link set " +
               Dummy + " up && ip link set qxsoak1 up").c_str());
}

bool Ip(const std::string& words) { return std::system(("ip " + words + " >/dev/null 2>&1").c_str()) == 0; }

// The interface through its states, one step per call.
void ChangeDummy(long step) {
  switch (step % 4) {
    case 0: Ip(std::string("addr flush dev ") + Dummy); break;
    case 1: Ip(std::string("addr add 192.0.2.2/24 dev ") + Dummy); break;
    case 2: Ip(std::string("link del ") + Dummy); break;
    default: MakeDummy(); break;
  }
}

// Moves this process, still single-threaded, into a network namespace of its own, with a
// view of /sys that shows that namespace's interfaces (the capture library lists them
// from there). Nothing of the host's network is touched, and it all goes with the process.
bool EnterOwnNetwork() {
  if (::geteuid() != 0) {
    std::fprintf(stderr, "--system needs root\n");
    return false;
  }
  if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::umount2("/sys", MNT_DETACH) != 0 || ::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
    std::fprintf(stderr, "cannot make a network namespace: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

bool SelectDevice(TMainForm& form, const std::string& name) {
  for (int i = 0; i < form.Form().IFSelectUpgrade->count(); ++i) {
    if (form.Context().Interfaces[static_cast<std::size_t>(i)].DeviceName == name) {
      form.Form().IFSelectUpgrade->setCurrentIndex(i);
      form.Form().IFSelectDiag->setCurrentIndex(i);
      return true;
    }
  }
  return false;
}

bool LookUpPhase(long total, bool system) {
  std::unique_ptr<NetworkPort> network;
  std::function<long()> lookUps;
  if (system) {
    MakeDummy();
    Ip(std::string("addr add 192.0.2.2/24 dev ") + Dummy);
    auto counting = std::make_unique<CountingNetwork>();
    lookUps = [port = counting.get()] { return port->lookUps; };
    network = std::move(counting);
  } else {
    auto changing = std::make_unique<ChangingNetwork>();
    lookUps = [port = changing.get()] { return port->lookUps; };
    network = std::move(changing);
  }

  BoxAnswerer answerer;
  TMainForm form(*network);
  form.show();
  if (system && !SelectDevice(form, Dummy)) {
    std::fprintf(stderr, "the capture library does not list %s\n", Dummy);
    return false;
  }
  form.StatusTimer()->setInterval(0);

  long changes = 0;
  const auto changeNow = [&] {
    ++changes;
    if (system) ChangeDummy(changes);
    // The Diagnostic tab's list changes now and then as a user would change it.
    if (!system && changes % 4 == 0) {
      form.Form().IFSelectDiag->setCurrentIndex(1 - form.Form().IFSelectDiag->currentIndex());
    }
  };
  const long changeEvery = system ? 500 : 1000;
  long nextChange = changeEvery;
  const auto runTo = [&](long target) {
    RunUntil([&] {
      while (lookUps() >= nextChange) {
        changeNow();
        nextChange += changeEvery;
      }
      return lookUps() >= target;
    });
  };

  const long warmUp = total / 50;
  runTo(warmUp);
  const Usage start = Measure();
  const auto began = std::chrono::steady_clock::now();
  runTo(total);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const Usage end = Measure();

  std::printf("== %ld interface look-ups (%s) ==\n", lookUps(),
              system ? "system adapter table, veth interface changed with ip" : "fake network port");
  std::printf("  measured after %ld; %.1f s, %ld interface changes, %d boxes answered\n", warmUp, seconds, changes,
              answerer.answered);
  Report(start, end);
  return true;
}

// A PC with one ready interface; the simulated targets answer on any.
class OneInterface : public NetworkPort {
 public:
  platform::Result<std::vector<platform::CaptureDevice>> ListCaptureDevices() override {
    std::vector<platform::CaptureDevice> devices(1);
    devices[0].name = "sim0";
    devices[0].description = "Simulated HPNA adapter";
    return devices;
  }
  platform::AdapterLookup LookUpAdapter(const std::string& captureName) override {
    return std::optional<platform::AdapterRecord>{{captureName, false, "192.0.2.2"}};
  }
};

bool GetVersionPhase(int runs) {
  const auto folder = std::filesystem::temp_directory_path() / ("quillex-soak-" + std::to_string(::getpid()));
  const std::string make = "\"" QUILLEX_SIM "\" make-demo \"" + folder.string() + "\" >/dev/null";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "cannot make a demo folder: %s\n", make.c_str());
    return false;
  }
  ::setenv("QUILLEX_SIM_SPEED", "10000", 1);

  // The tools write their progress to the console they inherit; it is not ours to print.
  std::fflush(stdout);
  std::fflush(stderr);
  const int ourStdout = ::dup(1);
  const int ourStderr = ::dup(2);
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, 1);
  ::dup2(quiet, 2);
  ::close(quiet);

  OneInterface network;
  BoxAnswerer answerer;
  const auto ours = std::filesystem::current_path();
  std::filesystem::current_path(folder);  // the window takes its folder from here
  auto form = std::make_unique<TMainForm>(network);
  std::filesystem::current_path(ours);
  form->show();
  QPushButton* version = form->Form().VersionBtn;
  QPlainTextEdit* log = form->Form().UpgradeLogMemo;

  long logLines = 0;
  const auto run = [&] {
    version->click();  // returns once the command has run
    // The pane is the technician's record and grows by design; emptied now and then so
    // that its growth does not hide a leak. The lines it held are counted.
    if (log->blockCount() > 500) {
      logLines += log->blockCount();
      log->clear();
    }
  };

  const int warmUp = std::max(5, runs / 50);
  for (int i = 0; i < warmUp; ++i) run();
  const Usage start = Measure();
  const int boxesBefore = answerer.answered;
  const int successesBefore = answerer.successes;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const Usage end = Measure();
  logLines += log->blockCount();
  ::dup2(ourStdout, 1);
  ::dup2(ourStderr, 2);
  ::close(ourStdout);
  ::close(ourStderr);
  const int boxes = answerer.answered - boxesBefore;
  const bool allSucceeded = boxes == runs && answerer.successes - successesBefore == runs;

  std::printf("== %d Get Version runs on the simulated network ==\n", runs);
  std::printf("  measured after %d; %.1f s, %d result boxes answered, %ld log lines written%s\n", warmUp, seconds,
              boxes, logLines, allSucceeded ? "" : "  (NOT every run succeeded)");
  Report(start, end);

  form.reset();
  std::filesystem::remove_all(folder);
  return allSucceeded;
}

}  // namespace

int main(int argc, char* argv[]) {
  bool shortRun = false;
  bool system = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--short") == 0) shortRun = true;
    else if (std::strcmp(argv[i], "--system") == 0) system = true;
    else {
      std::fprintf(stderr, "usage: bench_soak [--short] [--system]\n");
      return 2;
    }
  }
  if (system && !EnterOwnNetwork()) return 1;
  QApplication app(argc, argv);
  const bool versions = GetVersionPhase(shortRun ? 50 : 1000);
  const bool lookUps = LookUpPhase(shortRun ? 10000 : 100000, system);
  return versions && lookUps ? 0 : 1;
}

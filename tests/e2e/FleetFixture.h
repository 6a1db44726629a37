// What the fleet's end-to-end tests share: the bench targets of the demo network, a
// recorder of a run's events, and a fixture with a fresh demo folder and its records.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DemoFolder.h"
#include "fleet/FleetRun.h"
#include "fleet/WorkCopy.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"

namespace quillex::fleet_test {

namespace fs = std::filesystem;
using nlohmann::json;
using test::DemoFolder;
using test::ReadFile;

inline const std::string NewFirmware = "TQ5481 1.7.5 Jan  9 2007 11:58:56";
inline const std::string OldFirmware = "1.7.1 Mar 30 2006 06:31:26";

// Bench target n of the demo network: 02-A7-3C-00-01-0n.
inline Mac Bench(int n) { return Mac{{0x02, 0xA7, 0x3C, 0x00, 0x01, static_cast<std::uint8_t>(n)}}; }

inline json& BenchTarget(json& network, int n) { return network["targets"][3 + n]; }

// Collects a run's events; a test waits for the ones it needs.
class Events {
 public:
  FleetRun::EventHandler Handler() {
    return [this](const FleetEvent& event) {
      const std::lock_guard lock(mutex_);
      events_.push_back(event);
      changed_.notify_all();
    };
  }
  // Waits (with a generous safety net) until `done` holds for the events so far.
  bool WaitUntil(const std::function<bool(const std::vector<FleetEvent>&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(2), [&] { return done(events_); });
  }
  std::vector<FleetEvent> All() {
    const std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> Lines(std::size_t target) {
    std::vector<std::string> lines;
    for (const FleetEvent& event : All()) {
      if (event.target == target && event.kind == FleetEvent::Kind::Line) lines.push_back(event.text);
    }
    return lines;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FleetEvent> events_;
};

inline bool RunEnded(const std::vector<FleetEvent>& events) {
  return !events.empty() && events.back().kind == FleetEvent::Kind::RunEnded;
}

class FleetEndToEndTest : public ::testing::Test {
 protected:
  FleetSettings Settings(int workers) const {
    FleetSettings settings;
    settings.appDir = demo.path();
    settings.currentIp = "192.0.2.2";
    settings.interfaceName = "eth-test";
    settings.frontEnd = FrontEnd::CommandLine;
    settings.workers = workers;
    settings.queryVersionFirst = true;  // the rows' version before (--read-version-first)
    return settings;
  }
  // The job records in the main folder, by target MAC.
  std::map<std::string, test::CsvRow> Records() const {
    std::map<std::string, test::CsvRow> byMac;
    const fs::path file = demo.path() / "Reports" / "jobs.csv";
    if (!fs::exists(file)) return byMac;
    const auto rows = test::ReadCsv(ReadFile(file));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_EQ(byMac.count(rows[i][6]), 0u) << "two records for " << rows[i][6];
      byMac[rows[i][6]] = rows[i];
    }
    return byMac;
  }
  bool NoCopiesLeft() const { return !fs::exists(FleetCopiesFolder(demo.path())); }

  DemoFolder demo;
  Events events;
};

}  // namespace quillex::fleet_test

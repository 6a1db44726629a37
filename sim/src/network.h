// The simulated network: the targets behind the PC's interfaces, the stations each one
// sees on its HPNA line, and the faults a tester can give a target. It is kept in one
// JSON file in the Kernel folder; this header holds the model, its JSON form and the
// demo network. Reading and writing the file lives in network_file.h.
#pragma once

#include "words.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillex::sim {

// Every name a Kernel tool can be called by, in the order the utility's tool table lists them.
inline constexpr std::string_view kToolNames[] = {
    "read.exe",        "program_flash.bat",   "version.bat",      "get_device_type.bat",
    "get_devinf.bat",  "query_address.bat",   "get_stations.bat", "per_test.bat",
};
bool IsToolName(std::string_view name);

// What a tool leaves in its result file when a fault is set for it.
enum class ResultFault {
    Missing,    // no file at all
    Empty,      // a file of zero bytes
    Malformed,  // a file whose content the utility cannot read as intended
    Error,      // one line beginning "ERROR"
};

// "missing", "empty", "malformed" or "error", as the network file writes it.
std::string_view ResultFaultName(ResultFault fault);

struct Faults {
    bool noAnswer = false;                    // the target answers no tool
    std::map<std::string, ResultFault> result;  // tool name -> what its result file holds
    std::map<std::string, int> exit;          // tool name -> exit code it ends with
    std::map<std::string, double> delay;      // tool name -> extra seconds it takes

    bool Empty() const { return !noAnswer && result.empty() && exit.empty() && delay.empty(); }
};

// How a link changes from one line test to the next; every part is optional. A test's
// number n counts the tests run on that link so far (0 for the first), and each value is
// a function of n alone, so a run of tests is the same every time.
struct LineVariation {
    std::vector<double> snrSteps;  // taken in turn, one per test, from the first again after the last
    std::vector<double> perSteps;
    // A slow drift with noise: SNR moves up to `driftSnr` dB around its value (a swing over
    // kDriftPeriod tests plus noise drawn from `seed`), PER rises as SNR falls, up to `driftPer`.
    bool drift = false;
    unsigned seed = 0;
    double driftSnr = 0;
    double driftPer = 0;
    // Drop-outs: out of every `dropEvery` tests, the last `dropFor` get no answer.
    int dropEvery = 0;
    int dropFor = 0;

    bool Empty() const { return snrSteps.empty() && perSteps.empty() && !drift && dropEvery == 0; }
};

inline constexpr int kDriftPeriod = 40;

// One link of a target's HPNA line, as the line test measures it.
struct Station {
    Mac mac{};
    double snr = 0;    // dB
    double per = 0;    // packet error rate, 0..1
    std::string rate1;  // the two words of the transmit payload encoding
    std::string rate2;
    LineVariation vary{};
};

// What test number `n` of the link measures: nullopt for a drop-out, else the SNR (dB,
// one decimal) and the PER (0..1, four decimals).
struct Measurement {
    double snr;
    double per;
};
std::optional<Measurement> MeasureLink(const Station& station, long n);

struct Target {
    Mac mac{};
    std::string interface = "any";  // the PC interface address it answers on, or "any"
    bool local = false;             // wired to the PC: the one query_address.bat reports
    std::string version;            // firmware version line
    int deviceType = 0;             // 0..255
    std::string devinf;             // device information line, "... hw=A B #C pin=..."
    std::vector<Station> stations;
    Faults faults;

    bool AnswersOn(std::string_view ip) const { return interface == "any" || interface == ip; }
};

struct Network {
    double speed = 1.0;  // > 1 runs the tools faster, < 1 slower
    std::vector<Target> targets;

    Target* Find(const Mac& mac);
    const Target* Find(const Mac& mac) const;
};

// A network file that cannot be used; what() names the place and what is wrong.
class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Network NetworkFromJson(const nlohmann::json& json);  // throws NetworkError
nlohmann::json NetworkToJson(const Network& network);

// One A target on old firmware, wired to the PC, with two B targets on its line and four
// more stations (good with drift, marginal, poor, one that comes and goes); then a
// bench of kBenchSize more targets wired to the PC, 02:A7:3C:00:01:00 on, on old firmware.
inline constexpr int kBenchSize = 16;
Network DemoNetwork();

// The firmware a flash installs when the parameter file names no other, and the
// hardware configuration the demo targets are built with.
inline constexpr std::string_view kNewFirmware = "TQ5481 1.7.5 Jan  9 2007 11:58:56";

// The hardware text a configuration word names: "Phone_4-20_1.0" -> "Phone 4-20 #1.0".
// Empty when the word is not three non-empty parts joined by "_".
std::optional<std::string> HardwareFromConfigWord(std::string_view configWord);

// The target's device information line with the text between "hw=" and " pin=" replaced;
// a line without those markers is replaced by a whole new line.
std::string WithHardware(const Target& target, std::string_view hardware);

}  // namespace quillex::sim

/*
 * Turns the JSON description of a simulated network into checked structs and back, and computes
 * what a line test on a link measures. Parsing walks down the tree through Reader, which carries
 * the path of the current value, so the first bad value ends the parse with a NetworkError that
 * says where it is. Absent optional keys keep the defaults of the structs, and the writer leaves
 * out empty variations and faults. Measuring keeps no state: the caller passes the test number,
 * and equal numbers give equal results. The rest edits hardware text and builds the demo network.
 */
#include "network.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace quillex::sim {

using nlohmann::json;

// The match is exact, including case and extension: "read" and "Read.exe" are both refused.
bool IsToolName(std::string_view name) {
    return std::find(std::begin(kToolNames), std::end(kToolNames), name) != std::end(kToolNames);
}

// Scans in list order and returns a pointer into `targets`, or null when no MAC matches. Adding or
// removing targets can move the elements, so do not keep the pointer across such a change.
Target* Network::Find(const Mac& mac) {
    const auto it = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.mac == mac; });
    return it == targets.end() ? nullptr : &*it;
}

const Target* Network::Find(const Mac& mac) const {
    const auto it = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.mac == mac; });
    return it == targets.end() ? nullptr : &*it;
}

namespace {

// Serves both directions: ResultFaultName looks up the text for a fault, ReadFaults the fault for
// a text. A new ResultFault value needs a row here to be written and read back.
constexpr std::pair<ResultFault, std::string_view> kResultFaultNames[] = {
    {ResultFault::Missing, "missing"},
    {ResultFault::Empty, "empty"},
    {ResultFault::Malformed, "malformed"},
    {ResultFault::Error, "error"},
};

}  // namespace

std::string_view ResultFaultName(ResultFault fault) {
    for (const auto& [f, name] : kResultFaultNames)
        if (f == fault) return name;
    // Reached when a fault has no row in the table; ReadFaults would refuse this text.
    return "?";
}

namespace {

// Tools that leave no result file, so a result fault means nothing for them.
bool HasResultFile(std::string_view tool) { return tool != "read.exe" && tool != "program_flash.bat"; }

// Walks the JSON tree keeping the path ("targets[1].faults.exit") for error messages.
class Reader {
public:
    // Keeps a reference to `value`, not a copy, so the JSON tree must outlive the Reader and the
    // child Readers made from it.
    Reader(const json& value, std::string path) : value_(value), path_(std::move(path)) {}

    // Being noreturn lets callers use a value right after the check, and lets a lambda end in
    // Fail() without a return. The root has an empty path and is reported as "network".
    [[noreturn]] void Fail(const std::string& what) const {
        throw NetworkError((path_.empty() ? std::string("network") : path_) + ": " + what);
    }

    // The presence check comes first so that a missing key is reported with this path, and not as
    // an exception of the JSON library. The dot is left out at the root: "targets", then
    // "targets[1].mac".
    Reader Member(std::string_view key) const {
        if (!Has(key)) Fail("missing \"" + std::string(key) + "\"");
        return {value_.at(std::string(key)), path_.empty() ? std::string(key) : path_ + "." + std::string(key)};
    }
    // Callers check ArraySize() first, because at() reports a bad index with the library's own
    // exception, which carries no path.
    Reader Element(std::size_t i) const { return {value_.at(i), path_ + "[" + std::to_string(i) + "]"}; }
    // False for a value that is not an object, so call Object() first to tell a wrong type from an
    // absent key.
    bool Has(std::string_view key) const { return value_.contains(std::string(key)); }

    // Checking for unknown keys matters most for optional ones: without it a misspelt "dealy"
    // would be ignored and the default used in silence.
    const json& Object(std::initializer_list<std::string_view> allowed) const {
        if (!value_.is_object()) Fail("expected an object");
        for (const auto& [key, unused] : value_.items())
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                Fail("unknown key \"" + key + "\"");
        return value_;
    }
    std::size_t ArraySize() const {
        if (!value_.is_array()) Fail("expected a list");
        return value_.size();
    }
    std::string String() const {
        if (!value_.is_string()) Fail("expected a text in double quotes");
        return value_.get<std::string>();
    }
    // Whole numbers pass too, so 35 and 35.2 are both accepted.
    double Number() const {
        if (!value_.is_number()) Fail("expected a number");
        return value_.get<double>();
    }
    // Both limits are included. A number written with a fraction is refused even when it is whole,
    // such as 5.0.
    long Integer(long low, long high) const {
        if (!value_.is_number_integer()) Fail("expected a whole number");
        const long v = value_.get<long>();
        if (v < low || v > high)
            Fail("expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return v;
    }
    bool Boolean() const {
        if (!value_.is_boolean()) Fail("expected true or false");
        return value_.get<bool>();
    }
    Mac MacAddress() const {
        const std::string text = String();
        const auto mac = ParseLooseMac(text);
        if (!mac) Fail("expected a MAC address such as 02:A7:3C:00:00:01, got \"" + text + "\"");
        return *mac;
    }
    // A map from tool name to a value, each read by `read`.
    template <typename T, typename F>
    std::map<std::string, T> ToolMap(F read) const {
        if (!value_.is_object()) Fail("expected an object of tool names");
        std::map<std::string, T> result;
        for (const auto& [key, unused] : value_.items()) {
            if (!IsToolName(key)) Fail("\"" + key + "\" is not a Kernel tool name");
            // The key is passed along with its value so that `read` can refuse a fault that makes
            // no sense for that tool.
            result[key] = read(Member(key), key);
        }
        return result;
    }

private:
    const json& value_;
    std::string path_;
};

Faults ReadFaults(const Reader& in) {
    in.Object({"no_answer", "result", "exit", "delay"});
    Faults faults;
    if (in.Has("no_answer")) faults.noAnswer = in.Member("no_answer").Boolean();
    if (in.Has("result"))
        faults.result = in.Member("result").ToolMap<ResultFault>([](const Reader& r, const std::string& tool) {
            // Refusing the fault here tells the tester that it would have no effect, instead of
            // accepting it in silence.
            if (!HasResultFile(tool)) r.Fail(tool + " leaves no result file");
            const std::string name = r.String();
            for (const auto& [fault, faultName] : kResultFaultNames)
                if (name == faultName) return fault;
            r.Fail("expected \"missing\", \"empty\", \"malformed\" or \"error\", got \"" + name + "\"");
        });
    if (in.Has("exit"))
        faults.exit = in.Member("exit").ToolMap<int>(
            [](const Reader& r, const std::string&) { return static_cast<int>(r.Integer(-128, 127)); });
    if (in.Has("delay"))
        faults.delay = in.Member("delay").ToolMap<double>([](const Reader& r, const std::string&) {
            const double seconds = r.Number();
            if (seconds < 0) r.Fail("expected seconds, 0 or more");
            return seconds;
        });
    return faults;
}

// Both limits are included. An empty list is an error because MeasureLink takes an empty vector to
// mean that no steps were given.
std::vector<double> ReadSteps(const Reader& in, double low, double high) {
    std::vector<double> steps;
    for (std::size_t i = 0; i < in.ArraySize(); ++i) {
        const double v = in.Element(i).Number();
        if (v < low || v > high) in.Element(i).Fail("expected a number from " + std::to_string(low) + " to " + std::to_string(high));
        steps.push_back(v);
    }
    if (steps.empty()) in.Fail("expected at least one value");
    return steps;
}

LineVariation ReadVariation(const Reader& in) {
    in.Object({"snr", "per", "drift", "dropout"});
    LineVariation vary;
    if (in.Has("snr")) vary.snrSteps = ReadSteps(in.Member("snr"), -100, 100);
    if (in.Has("per")) vary.perSteps = ReadSteps(in.Member("per"), 0, 1);
    if (in.Has("drift")) {
        const Reader drift = in.Member("drift");
        drift.Object({"seed", "snr", "per"});
        // The presence of the "drift" object switches the drift on. The seed is required, while a
        // spread left out is 0 and leaves that value steady.
        vary.drift = true;
        vary.seed = static_cast<unsigned>(drift.Member("seed").Integer(0, 1000000));
        vary.driftSnr = drift.Has("snr") ? drift.Member("snr").Number() : 0;
        vary.driftPer = drift.Has("per") ? drift.Member("per").Number() : 0;
        if (vary.driftSnr < 0 || vary.driftPer < 0 || vary.driftPer > 1) drift.Fail("expected spreads of 0 or more (per at most 1)");
    }
    if (in.Has("dropout")) {
        const Reader drop = in.Member("dropout");
        drop.Object({"every", "for"});
        // `every` starts at 1 because a dropEvery of 0 means no drop-outs. `for` may equal
        // `every`, and then the link never answers.
        vary.dropEvery = static_cast<int>(drop.Member("every").Integer(1, 1000000));
        vary.dropFor = static_cast<int>(drop.Member("for").Integer(0, vary.dropEvery));
    }
    return vary;
}

// Writes just the parts that are in use, because ReadVariation refuses an empty step list and an
// `every` of 0.
json VariationToJson(const LineVariation& vary) {
    json out = json::object();
    if (!vary.snrSteps.empty()) out["snr"] = vary.snrSteps;
    if (!vary.perSteps.empty()) out["per"] = vary.perSteps;
    if (vary.drift) out["drift"] = {{"seed", vary.seed}, {"snr", vary.driftSnr}, {"per", vary.driftPer}};
    if (vary.dropEvery > 0) out["dropout"] = {{"every", vary.dropEvery}, {"for", vary.dropFor}};
    return out;
}

// A number from -1 to 1 that depends on `seed` and `n` alone.
double Noise(unsigned seed, long n, unsigned stream) {
    // Seed, test number and stream go to different bits of the start value: the seed from bit 32,
    // the stream from bit 60. MeasureLink uses stream 0 for SNR and 1 for PER, so one test gets
    // unrelated noise for the two.
    std::uint64_t x = (static_cast<std::uint64_t>(seed) << 32) ^ static_cast<std::uint64_t>(n) ^
                      (static_cast<std::uint64_t>(stream) << 60);
    // SplitMix64 mixing: neighbouring test numbers give values that look unrelated, with no
    // generator state to keep between calls.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    // The upper 53 bits fit a double exactly. Divided by 2^52 they give 0 up to just below 2, and
    // less 1 the range is -1 up to just below 1; a shifted value of 2^52 gives 0.
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

Station ReadStation(const Reader& in) {
    in.Object({"mac", "snr", "per", "rate", "vary"});
    Station station;
    station.mac = in.Member("mac").MacAddress();
    station.snr = in.Member("snr").Number();
    station.per = in.Member("per").Number();
    if (station.per < 0 || station.per > 1) in.Member("per").Fail("expected a rate from 0 to 1");
    const Reader rate = in.Member("rate");
    if (rate.ArraySize() != 2) rate.Fail("expected two words, such as [\"16MBd/8bpb/\", \"Mask2\"]");
    station.rate1 = rate.Element(0).String();
    station.rate2 = rate.Element(1).String();
    // Blanks are refused inside a word as well as around it, so the two words stay separable when
    // they are written side by side.
    for (const std::string* word : {&station.rate1, &station.rate2})
        if (word->empty() || word->find_first_of(" \t\r\n") != std::string::npos)
            rate.Fail("each rate word must be one non-empty word without blanks");
    if (in.Has("vary")) station.vary = ReadVariation(in.Member("vary"));
    return station;
}

// mac, version, device_type and devinf are required; the other keys fall back to the defaults in
// Target. A station's MAC is not compared with the list of targets, so a station can exist purely
// as a link, as four of them do in the demo network.
Target ReadTarget(const Reader& in) {
    in.Object({"mac", "interface", "local", "version", "device_type", "devinf", "stations", "faults"});
    Target target;
    target.mac = in.Member("mac").MacAddress();
    if (in.Has("interface")) {
        target.interface = in.Member("interface").String();
        if (target.interface != "any" && !IsIpv4(target.interface))
            in.Member("interface").Fail("expected \"any\" or an IPv4 address such as 192.0.2.2");
    }
    if (in.Has("local")) target.local = in.Member("local").Boolean();
    target.version = in.Member("version").String();
    target.deviceType = static_cast<int>(in.Member("device_type").Integer(0, 255));
    target.devinf = in.Member("devinf").String();
    for (const std::string* line : {&target.version, &target.devinf})
        if (line->find_first_of("\r\n") != std::string::npos) in.Fail("version and devinf must be single lines");
    if (in.Has("stations")) {
        const Reader stations = in.Member("stations");
        for (std::size_t i = 0; i < stations.ArraySize(); ++i)
            target.stations.push_back(ReadStation(stations.Element(i)));
    }
    if (in.Has("faults")) target.faults = ReadFaults(in.Member("faults"));
    return target;
}

}  // namespace

Network NetworkFromJson(const json& value) {
    const Reader in(value, "");
    in.Object({"speed", "targets"});
    Network network;
    if (in.Has("speed")) {
        network.speed = in.Member("speed").Number();
        // Zero is refused along with negative values, since speed is a factor on how fast the
        // tools run.
        if (network.speed <= 0) in.Member("speed").Fail("expected a number above 0");
    }
    const Reader targets = in.Member("targets");
    std::set<Mac> seen;
    for (std::size_t i = 0; i < targets.ArraySize(); ++i) {
        network.targets.push_back(ReadTarget(targets.Element(i)));
        // Find() returns the first match, so a second target with the same MAC could never be
        // reached. The check follows ReadTarget, so a fault inside the repeated entry is reported
        // first.
        if (!seen.insert(network.targets.back().mac).second)
            targets.Element(i).Fail("the MAC " + ColonMac(network.targets.back().mac) + " is listed twice");
    }
    return network;
}

json NetworkToJson(const Network& network) {
    json targets = json::array();
    for (const Target& t : network.targets) {
        // Starts as an array, not as a default null value, so a target without stations is written
        // as [] and passes ArraySize() when read back.
        json stations = json::array();
        for (const Station& s : t.stations) {
            json station = {{"mac", ColonMac(s.mac)}, {"snr", s.snr}, {"per", s.per}, {"rate", {s.rate1, s.rate2}}};
            if (!s.vary.Empty()) station["vary"] = VariationToJson(s.vary);
            stations.push_back(station);
        }
        json target = {{"mac", ColonMac(t.mac)},   {"interface", t.interface},      {"local", t.local},
                       {"version", t.version},     {"device_type", t.deviceType}, {"devinf", t.devinf},
                       {"stations", stations}};
        if (!t.faults.Empty()) {
            json faults = json::object();
            if (t.faults.noAnswer) faults["no_answer"] = true;
            // Indexing creates the inner "result" object on first use, so an empty map leaves no
            // key behind; the same holds for "exit" and "delay".
            for (const auto& [tool, fault] : t.faults.result) faults["result"][tool] = ResultFaultName(fault);
            for (const auto& [tool, code] : t.faults.exit) faults["exit"][tool] = code;
            for (const auto& [tool, seconds] : t.faults.delay) faults["delay"][tool] = seconds;
            target["faults"] = faults;
        }
        targets.push_back(target);
    }
    return {{"speed", network.speed}, {"targets", targets}};
}

std::optional<Measurement> MeasureLink(const Station& station, long n) {
    const LineVariation& vary = station.vary;
    // The drop-outs close each cycle. With dropEvery 10 and dropFor 2 the limit is 8, so tests 8,
    // 9, 18 and 19 get no answer.
    if (vary.dropEvery > 0 && n % vary.dropEvery >= vary.dropEvery - vary.dropFor) return std::nullopt;
    // The position follows n itself, so dropped tests use up steps too. With 8 steps and tests 8
    // and 9 dropped, test 10 takes step 10 % 8 = 2. `n` must not be negative.
    const auto at = [n](const std::vector<double>& steps) { return steps[static_cast<std::size_t>(n) % steps.size()]; };
    double snr = vary.snrSteps.empty() ? station.snr : at(vary.snrSteps);
    double per = vary.perSteps.empty() ? station.per : at(vary.perSteps);
    if (vary.drift) {
        // The seed also shifts the start of the swing, by seed % 360 degrees, so links with
        // different seeds need not rise and fall together: seed 41 starts at 41 degrees.
        const double phase = (vary.seed % 360) * 3.14159265358979 / 180;
        const double swing = std::sin(2 * 3.14159265358979 * static_cast<double>(n) / kDriftPeriod + phase);
        // The weights add up to 1, which keeps the sum within -1 to 1 and the change within
        // driftSnr. A base of 31.5 with a spread of 2.5 stays between 29 and 34 dB.
        snr += vary.driftSnr * (0.7 * swing + 0.3 * Noise(vary.seed, n, 0));
        // The swing is negated so that PER grows while SNR falls. max() drops the negative half,
        // so drift never takes PER below its base value.
        per += vary.driftPer * std::max(0.0, 0.7 * -swing + 0.3 * Noise(vary.seed, n, 1));
    }
    // Drift can push PER above 1, so it is clamped after rounding. SNR is rounded but has no
    // limits.
    return Measurement{std::round(snr * 10) / 10, std::clamp(std::round(per * 10000) / 10000, 0.0, 1.0)};
}

std::optional<std::string> HardwareFromConfigWord(std::string_view word) {
    const std::size_t first = word.find('_');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = word.find('_', first + 1);
    // A third underscore is refused, because it would be unclear which part it belongs to.
    if (second == std::string_view::npos || word.find('_', second + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view a = word.substr(0, first);
    // For "Phone_4-20_1.0" the underscores are at 5 and 10, so the middle part starts at 6 and is
    // 10 - 5 - 1 = 4 characters long: "4-20".
    const std::string_view b = word.substr(first + 1, second - first - 1);
    const std::string_view c = word.substr(second + 1);
    // The "#" is added below, so a last part that already starts with one would end up with two.
    if (a.empty() || b.empty() || c.empty() || c.front() == '#') return std::nullopt;
    return std::string(a) + " " + std::string(b) + " #" + std::string(c);
}

// Returns the new line and leaves the target as it is; the caller has to store the result in
// devinf.
std::string WithHardware(const Target& target, std::string_view hardware) {
    const std::string& line = target.devinf;
    const std::size_t hw = line.find("hw=");
    const std::size_t pin = line.find(" pin=");
    // The pin marker must start at or after the end of "hw=", or the two pieces would overlap.
    // Equality is allowed and means the old hardware text was empty. Whatever follows the marker,
    // such as "lines=1 role=master", is kept.
    if (hw != std::string::npos && pin != std::string::npos && pin >= hw + 3)
        return line.substr(0, hw + 3) + std::string(hardware) + line.substr(pin);
    return "dev=Quillex5 mac=" + ColonMac(target.mac) + " hw=" + std::string(hardware) + " pin=4 lines=1";
}

Network DemoNetwork() {
    const Mac a{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x00};
    const Mac b1{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01};
    const Mac b2{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x02};
    const Mac drifting{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x03};
    const Mac marginal{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x04};
    const Mac poor{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x05};
    const Mac intermittent{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x06};
    LineVariation drift;
    drift.drift = true;
    drift.seed = 3;
    drift.driftSnr = 2.5;
    drift.driftPer = 0.004;
    // Copied from `drift` so that the drift flag is already set; the seed and both spreads are
    // then replaced.
    LineVariation wobble = drift;
    wobble.seed = 41;
    wobble.driftSnr = 1.5;
    wobble.driftPer = 0.02;
    LineVariation steps;
    // The two lists have the same length, so their values stay paired: the lowest SNR, 7.9, comes
    // with the highest PER, 0.31.
    steps.snrSteps = {9.2, 8.4, 10.1, 7.9};
    steps.perSteps = {0.18, 0.24, 0.15, 0.31};
    // A fax machine on the line: good most of the time, a dip, then two tests unanswered.
    LineVariation comesAndGoes;
    comesAndGoes.snrSteps = {26.4, 25.8, 13.1, 26.0, 25.5, 24.9, 26.2, 11.8};
    comesAndGoes.perSteps = {0.002, 0.003, 0.06, 0.002, 0.004, 0.003, 0.002, 0.08};
    comesAndGoes.dropEvery = 10;
    comesAndGoes.dropFor = 2;
    // The line carries both "hw=" and " pin=", so WithHardware can replace the hardware text and
    // keep the rest.
    const auto devinf = [](const Mac& mac, std::string_view tail) {
        return "dev=Quillex5 mac=" + ColonMac(mac) + " hw=Phone 4-20 #1.0 pin=" + std::string(tail);
    };
    Network network;
    network.targets = {
        {a, "any", true, "1.7.1 Mar 30 2006 06:31:26", 5, devinf(a, "4 lines=1 role=master"),
         {{b1, 35.2, 0, "16MBd/8bpb/", "Mask2"},
          {b2, 21.7, 0.0123, "8MBd/6bpb/", "Mask1"},
          {drifting, 31.5, 0.001, "16MBd/7bpb/", "Mask2", drift},
          {marginal, 16.8, 0.035, "8MBd/4bpb/", "Mask1", wobble},
          {poor, 9.2, 0.18, "4MBd/2bpb/", "Mask1", steps},
          {intermittent, 26.4, 0.002, "16MBd/6bpb/", "Mask2", comesAndGoes}},
         {}},
        {b1, "any", false, std::string(kNewFirmware), 5, devinf(b1, "4 lines=1 role=slave"),
         {{a, 34.9, 0, "16MBd/8bpb/", "Mask2"}, {b2, 19.5, 0.02, "8MBd/5bpb/", "Mask1"}}, {}},
        {b2, "any", false, "1.7.1 May 29 2006 05:29:06", 6, devinf(b2, "2 lines=1 role=slave"),
         {{a, 22.1, 0.011, "8MBd/6bpb/", "Mask1"}, {b1, 19.8, 0.018, "8MBd/5bpb/", "Mask1"}}, {}},
    };
    // The bench: targets behind the PC, all on old firmware, for a fleet to upgrade. Not
    // marked local, so the query reports A (or nothing) as it always has.
    for (std::uint8_t n = 0; n < kBenchSize; ++n) {
        // The fifth byte is 1 here and 0 in the MACs above, so the bench cannot repeat one of
        // them, which NetworkFromJson would refuse. `n` is the last byte and runs from 0x00 to
        // 0x0F. Being 8 bits wide it limits kBenchSize to 255: at 256 it would wrap to 0 and the
        // loop would not end.
        const Mac mac{0x02, 0xA7, 0x3C, 0x00, 0x01, n};
        network.targets.push_back({mac, "any", false, "1.7.1 Mar 30 2006 06:31:26", 5, devinf(mac, "4 lines=1 role=bench"),
                                   {}, {}});
    }
    return network;
}

}  // namespace quillex::sim

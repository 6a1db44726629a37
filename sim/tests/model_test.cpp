// The network file's model and the parameter file, in process.
#include "network.h"
#include "param_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>
#include <strings.h>

using namespace quillex::sim;
using nlohmann::json;

namespace {

// The hardware check the utility makes on a device information line: the value between
// the first "hw=" and the first " pin=", read as "%s %s #%s", joined with "_" and
// compared with the build's configuration, ignoring case.
bool PassesHardwareCheck(const std::string& line) {
    const std::size_t hw = line.find("hw=");
    const std::size_t pin = line.find(" pin=");
    // The value starts at hw + 3. A " pin=" before that point would make the length below wrap
    // around to a huge number.
    if (hw == std::string::npos || pin == std::string::npos || pin < hw + 3) return false;
    const std::string value = line.substr(hw + 3, pin - hw - 3);
    // The sizes leave room for the widths in sscanf (19 and 11) plus the closing zero. A field
    // that sscanf does not reach stays empty, so the comparison fails instead of reading garbage.
    char a[20] = "", b[12] = "", c[12] = "";
    std::sscanf(value.c_str(), "%19s %11s #%11s", a, b, c);
    // "hw=Phone 4-20 #1.0 pin=4" gives a = "Phone", b = "4-20" and c = "1.0", joined to
    // "Phone_4-20_1.0".
    return strcasecmp((std::string(a) + "_" + b + "_" + c).c_str(), "Phone_4-20_1.0") == 0;
}

json DemoJson() { return NetworkToJson(DemoNetwork()); }

// Lives at namespace scope because the Sample row keeps only its c_str() pointer, which must stay
// valid until the tests run.
const std::string kSample = SampleParamText();

}  // namespace

TEST(Network, DemoRoundTripsThroughJson) {
    const json once = DemoJson();
    // Compares JSON with JSON, so a value that is written but lost in reading shows up as a
    // difference.
    EXPECT_EQ(NetworkToJson(NetworkFromJson(once)), once);
}

TEST(Network, DemoTargetsPassTheHardwareCheckBeforeAndAfterAFlash) {
    for (const Target& target : DemoNetwork().targets) {
        EXPECT_TRUE(PassesHardwareCheck(target.devinf)) << target.devinf;
        // A flash rewrites the hardware value from the configuration word, so the new line must
        // still read back as that same word.
        EXPECT_TRUE(PassesHardwareCheck(WithHardware(target, *HardwareFromConfigWord("Phone_4-20_1.0"))));
    }
    Target other = DemoNetwork().targets[0];
    // This hardware reads as "Phone_4-10_0.9", which differs from the expected configuration.
    other.devinf = "dev=Quillex5 hw=Phone 4-10 #0.9 pin=4";
    EXPECT_FALSE(PassesHardwareCheck(other.devinf));
    // Only the text between "hw=" and " pin=" may change; the fields around it must stay as they
    // were.
    EXPECT_EQ(WithHardware(other, "Phone 4-20 #1.0"), "dev=Quillex5 hw=Phone 4-20 #1.0 pin=4");
}

TEST(Network, FaultsRoundTrip) {
    json value = DemoJson();
    // Sets one fault of each sort, with a different tool for each map, so a value that lands in
    // the wrong map is noticed.
    value["targets"][0]["faults"] = json::parse(R"({"no_answer": true, "result": {"version.bat": "error"},
        "exit": {"program_flash.bat": -105}, "delay": {"per_test.bat": 2.5}})");
    const Network network = NetworkFromJson(value);
    const Faults& faults = network.targets[0].faults;
    EXPECT_TRUE(faults.noAnswer);
    EXPECT_EQ(faults.result.at("version.bat"), ResultFault::Error);
    EXPECT_EQ(faults.exit.at("program_flash.bat"), -105);
    EXPECT_EQ(faults.delay.at("per_test.bat"), 2.5);
    // The way back must use the same keys and spellings, e.g. ResultFault::Error as "error" again.
    EXPECT_EQ(NetworkToJson(network), value);
}

// The demo's A target sees six stations, and the line test measures each as its
// variation says: steps in turn, a drift that stays within its spread, drop-outs.
TEST(Network, DemoStationsVaryFromTestToTest) {
    const Network demo = DemoNetwork();
    const std::vector<Station>& stations = demo.targets[0].stations;
    ASSERT_EQ(stations.size(), 6u);
    EXPECT_TRUE(stations[0].vary.Empty());  // the first two keep the values other tests rely on
    // Without variation the test number has no influence, so any number would do here.
    EXPECT_EQ(MeasureLink(stations[0], 7)->snr, 35.2);

    const Station& intermittent = stations[5];
    std::vector<std::optional<double>> seen;
    for (long n = 0; n < 11; ++n) {
        const auto m = MeasureLink(intermittent, n);
        // A drop-out is kept as an empty entry, so that each value stays at the index of its test
        // number.
        seen.push_back(m ? std::optional<double>(m->snr) : std::nullopt);
    }
    // Tests 0 to 7 give eight values, and 8 and 9 are drop-outs. Test 10 gives the value of test 2
    // (10 % 8 = 2), so the steps must move on during drop-outs as well.
    const std::vector<std::optional<double>> expected{26.4, 25.8, 13.1, 26.0, 25.5, 24.9, 26.2, 11.8,
                                                      std::nullopt, std::nullopt, 13.1};
    EXPECT_EQ(seen, expected);

    const Station& drifting = stations[2];
    // Both start on the wrong side, so that the first measurement replaces them.
    double low = 100, high = -100;
    for (long n = 0; n < 200; ++n) {
        const auto m = MeasureLink(drifting, n);
        ASSERT_TRUE(m);
        // A run of per_test.bat knows only its test number from line-tests.txt, so the drift must
        // follow from the number and not from a running generator.
        EXPECT_EQ(m->snr, MeasureLink(drifting, n)->snr);  // the same test number, the same value
        // The small extra amounts here and for the PER leave room beyond the spread for rounding.
        EXPECT_LE(std::abs(m->snr - drifting.snr), drifting.vary.driftSnr + 0.05);
        EXPECT_GE(m->per, 0);
        // The lower bound is 0 and not per - driftPer, which could be negative; an error rate
        // cannot be.
        EXPECT_LE(m->per, drifting.per + drifting.vary.driftPer + 0.0001);
        low = std::min(low, m->snr);
        high = std::max(high, m->snr);
    }
    // A station that never moved would pass all the checks in the loop, so this one demands real
    // movement.
    EXPECT_GT(high - low, 2.0) << "the drift should move the SNR";
}

struct BadNetworkCase {
    const char* name;
    const char* patch;  // JSON merge patch for the demo's first target
    const char* error;  // part of the message
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// bytes of the struct. It must stay in the namespace of the type.
void PrintTo(const BadNetworkCase& c, std::ostream* os) { *os << c.name; }

class BadNetwork : public testing::TestWithParam<BadNetworkCase> {};

TEST_P(BadNetwork, IsRejectedWithTheFieldNamed) {
    json value = DemoJson();
    // In a merge patch null removes a key, which is how MissingVersion works, and an array
    // replaces the old one whole, so the "stations" rows leave a single station.
    value["targets"][0].merge_patch(json::parse(GetParam().patch));
    try {
        NetworkFromJson(value);
        // FAIL records the failure and returns, so the catch below sees only what NetworkFromJson
        // throws. An exception of another type fails the test too.
        FAIL() << "accepted";
    } catch (const NetworkError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
    }
}

// Each row breaks one rule in an otherwise valid network, so the message can only come from that
// rule. DuplicateMac writes another target's address in lower case with colons: duplicates must be
// found by value, not by spelling. The row's name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadNetwork,
    testing::Values(
        BadNetworkCase{"BadMac", R"({"mac": "02-A7-3C-00-00"})", "targets[0].mac: expected a MAC"},
        BadNetworkCase{"DuplicateMac", R"({"mac": "02:a7:3c:00:00:01"})", "listed twice"},
        BadNetworkCase{"UnknownKey", R"({"firmware": "x"})", "unknown key \"firmware\""},
        BadNetworkCase{"MissingVersion", R"({"version": null})", "targets[0]: missing \"version\""},
        BadNetworkCase{"BadInterface", R"({"interface": "eth0"})", "targets[0].interface"},
        BadNetworkCase{"DeviceTypeTooBig", R"({"device_type": 256})", "from 0 to 255"},
        BadNetworkCase{"TwoLineDevinf", R"({"devinf": "a\nb"})", "single lines"},
        BadNetworkCase{"RateOneWord", R"({"stations": [{"mac": "02:A7:3C:00:00:01", "snr": 1, "per": 0, "rate": ["x"]}]})",
                       "stations[0].rate"},
        BadNetworkCase{"PerAboveOne", R"({"stations": [{"mac": "02:A7:3C:00:00:01", "snr": 1, "per": 2, "rate": ["a", "b"]}]})",
                       "from 0 to 1"},
        BadNetworkCase{"UnknownTool", R"({"faults": {"exit": {"flash.bat": -105}}})", "not a Kernel tool name"},
        BadNetworkCase{"ExitOutOfRange", R"({"faults": {"exit": {"version.bat": 259}}})", "from -128 to 127"},
        BadNetworkCase{"ResultForProbe", R"({"faults": {"result": {"read.exe": "empty"}}})", "leaves no result file"},
        BadNetworkCase{"UnknownResultFault", R"({"faults": {"result": {"version.bat": "garbage"}}})", "\"garbage\""},
        BadNetworkCase{"VaryEmptySteps", R"({"stations": [{"mac": "02:A7:3C:00:00:01", "snr": 1, "per": 0, "rate": ["a", "b"], "vary": {"snr": []}}]})",
                       "stations[0].vary.snr: expected at least one value"},
        BadNetworkCase{"VaryDropoutLongerThanCycle", R"({"stations": [{"mac": "02:A7:3C:00:00:01", "snr": 1, "per": 0, "rate": ["a", "b"], "vary": {"dropout": {"every": 3, "for": 4}}}]})",
                       "stations[0].vary.dropout.for"},
        BadNetworkCase{"VaryUnknownKey", R"({"stations": [{"mac": "02:A7:3C:00:00:01", "snr": 1, "per": 0, "rate": ["a", "b"], "vary": {"noise": 1}}]})",
                       "unknown key \"noise\""},
        BadNetworkCase{"NegativeDelay", R"({"faults": {"delay": {"version.bat": -1}}})", "0 or more"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row serves both outcomes: with a model the text must parse, without one it must be refused
// and `firmware` holds the expected part of the message.
struct ParamCase {
    const char* name;
    const char* text;
    const char* model;     // nullptr: the text is rejected
    const char* firmware;  // or the part of the error message
};

void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.name; }

class ParamText : public testing::TestWithParam<ParamCase> {};

TEST_P(ParamText, Parses) {
    const ParamCase& c = GetParam();
    const ParamResult result = ParseParamText(c.text);
    if (c.model == nullptr) {
        // ASSERT ends the test here, since a text that was accepted has no error to look at.
        ASSERT_FALSE(result.params);
        EXPECT_NE(result.error.find(c.firmware), std::string::npos) << result.error;
        return;
    }
    ASSERT_TRUE(result.params) << result.error;
    EXPECT_EQ(result.params->model, c.model);
    EXPECT_EQ(result.params->firmware, c.firmware);
}

// ModelOnly shows that the firmware may be left out and then has a default. CrLfAndBlanks covers
// Windows line ends, a comment line and blanks around key and value. In NoEquals the bad line is
// the second one, so the message must count lines from 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParamText,
    testing::Values(
        ParamCase{"Sample", kSample.c_str(), "Quillex5", "TQ5481 1.7.5 Jan  9 2007 11:58:56"},
        ParamCase{"ModelOnly", "model=Quillex5", "Quillex5", "TQ5481 1.7.5 Jan  9 2007 11:58:56"},
        ParamCase{"CrLfAndBlanks", "\r\n# c\r\n  model = Quillex5 \r\nfirmware= TQ5481 1.7.6 Feb  1 2007 10:00:00\r\n",
                  "Quillex5", "TQ5481 1.7.6 Feb  1 2007 10:00:00"},
        ParamCase{"Empty", "", nullptr, "no model"},
        ParamCase{"NoEquals", "model=Quillex5\nQuillex5\n", nullptr, "line 2: expected key=value"},
        ParamCase{"UnknownKey", "model=Quillex5\nmodle=x\n", nullptr, "unknown key \"modle\""},
        ParamCase{"Twice", "model=a\nmodel=b\n", nullptr, "given twice"},
        ParamCase{"EmptyValue", "model=\n", nullptr, "empty value"},
        ParamCase{"Binary", "\x93\x11\xfe\x02", nullptr, "line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

/*
 * Answers the Kernel tools from the simulated network. RunTool picks the tool by name; for a query
 * tool, RunQuery checks the words, loads the network, calls the answer function of the tool's
 * kQueryTools row, applies the target's faults and then writes the result file. The answer
 * functions write no result file and no console text themselves but return both in an Answer, so
 * faults can still change the outcome. The one state kept here between runs is the test count per
 * link in line-tests.txt.
 */
#include "tools.h"

#include "network_file.h"
#include "path_text.h"
#include "tool_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <ostream>

namespace quillex::sim {
namespace {

namespace fs = std::filesystem;

// What a query tool found: the target whose faults apply (none when no target was
// found), its exit code and its result file's content (none: no file).
struct Answer {
    // Points into the Network that RunQuery holds, so an Answer must not outlive it.
    const Target* target = nullptr;
    int code = 0;
    std::optional<std::string> result;
    std::string console;  // one line for the tool's console
};

using Words = std::vector<std::string>;

// Keeps the target although it did not answer, so that RunQuery still applies its delay, result
// and exit faults.
Answer NoAnswer(const Target* target, std::string_view mac) {
    return {target, kExitNoAnswer, std::nullopt, "no answer from " + std::string(mac)};
}

// The target a MAC word names (none if no target has it) and whether it answers on the
// interface `ip`.
struct Lookup {
    const Target* target;
    bool answers;
};

Lookup Find(const Network& network, std::string_view ip, std::string_view macWord) {
    // The parse result is used untested: the word must have passed CheckWords as a MAC before.
    const Target* target = network.Find(*ParseCommandMac(macWord));
    // An unknown MAC, another interface and the no_answer fault all count as no answer, but only
    // the unknown MAC leaves the target null and so without faults.
    return {target, target && target->AnswersOn(ip) && !target->faults.noAnswer};
}

Answer ReadProbe(const Network& network, const Words& w, const ToolRun&) {
    // Words 0, 2 and 4 are the literal -i, -m and -a, so the IP is word 1 and the MAC word 3.
    const auto [target, answers] = Find(network, w[1], w[3]);
    if (!answers) return NoAnswer(target, w[3]);
    return {target, 0, std::nullopt, w[3] + " answered"};
}

Answer Version(const Network& network, const Words& w, const ToolRun&) {
    const auto [target, answers] = Find(network, w[0], w[1]);
    if (!answers) {
        Answer answer = NoAnswer(target, w[1]);
        // Unlike the other query tools, this one leaves a file even without an answer; the exit
        // code stays kExitNoAnswer.
        answer.result = "ERROR: no answer from " + w[1] + "\n";
        return answer;
    }
    return {target, 0, target->version + "\n", target->version};
}

Answer DeviceType(const Network& network, const Words& w, const ToolRun&) {
    const auto [target, answers] = Find(network, w[0], w[1]);
    if (!answers) return NoAnswer(target, w[1]);
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", target->deviceType);
    return {target, 0, std::string(text) + "\n", std::string("device type ") + text};
}

Answer DeviceInfo(const Network& network, const Words& w, const ToolRun&) {
    const auto [target, answers] = Find(network, w[0], w[1]);
    if (!answers) return NoAnswer(target, w[1]);
    return {target, 0, target->devinf + "\n", target->devinf};
}

Answer QueryAddress(const Network& network, const Words& w, const ToolRun&) {
    for (const Target& target : network.targets) {
        // The first local target on the interface decides. If it has the no_answer fault, the
        // search does not go on to another one.
        if (!target.local || !target.AnswersOn(w[0])) continue;
        const std::string mac = ColonMac(target.mac);
        return target.faults.noAnswer ? NoAnswer(&target, mac) : Answer{&target, 0, mac + "\n", mac};
    }
    return {nullptr, kExitNoAnswer, std::nullopt, "no target wired to " + w[0]};
}

Answer Stations(const Network& network, const Words& w, const ToolRun&) {
    const auto [target, answers] = Find(network, w[0], w[1]);
    if (!answers) return NoAnswer(target, w[1]);
    // The station table lists the target itself first, as the line sees it.
    std::string text = ColonMac(target->mac) + "\n";
    for (const Station& station : target->stations) text += ColonMac(station.mac) + "\n";
    return {target, 0, text, std::to_string(target->stations.size()) + " stations besides " + w[1]};
}

// The number of the test now run on the link `key` (0 for the first), counted in
// line-tests.txt beside the network file: one "A->B count" line per link that varies.
long NextTestNumber(const ToolRun& run, const std::string& key) {
    const fs::path path = run.NetworkDir() / "line-tests.txt";
    std::vector<std::pair<std::string, long>> counts;
    {
        // The inner scope closes the file before it is opened again for writing. A missing file
        // gives no pairs, so counting starts at 0.
        std::ifstream in(path);
        std::string link;
        long count = 0;
        while (in >> link >> count) counts.emplace_back(link, count);
    }
    long n = 0;
    bool found = false;
    for (auto& [link, count] : counts) {
        if (link != key) continue;
        // A stored count of 3 means tests 0 to 2 are done: this run gets number 3 and 4 is written
        // back.
        n = count;
        ++count;
        found = true;
    }
    if (!found) counts.emplace_back(key, 1);
    std::ofstream out(path, std::ios::trunc);
    for (const auto& [link, count] : counts) out << link << ' ' << count << '\n';
    return n;
}

Answer LineTest(const Network& network, const Words& w, const ToolRun& run) {
    const auto [target, answers] = Find(network, w[0], w[1]);
    if (!answers) return NoAnswer(target, w[1]);
    const Mac remote = *ParseCommandMac(w[2]);
    for (const Station& station : target->stations) {
        if (station.mac != remote) continue;
        Measurement s{station.snr, station.per};
        // Only a link that varies uses up a test number. A steady one reports the station's own
        // values and leaves line-tests.txt untouched.
        if (!station.vary.Empty()) {
            const auto measured = MeasureLink(station, NextTestNumber(run, ColonMac(target->mac) + "->" + ColonMac(remote)));
            // The number is already counted at this point, so the next run moves on past the
            // drop-out.
            if (!measured) return {target, kExitNoAnswer, std::nullopt, w[2] + " does not answer (drop-out)"};
            s = *measured;
        }
        char line[200];
        std::snprintf(line, sizeof line, "%s->%s pkts %s per %g snr %g db, rate: %s %s", ColonMac(target->mac).c_str(),
                      ColonMac(remote).c_str(), w[5].c_str(), s.per, s.snr, station.rate1.c_str(), station.rate2.c_str());
        return {target, 0, std::string(line) + "\n", line};
    }
    return {target, kExitNoAnswer, std::nullopt, w[2] + " is not on the line of " + w[1]};
}

struct QueryTool {
    std::string_view name;
    std::string_view pattern;
    // A row without a file needs an answer function that sets no result, since RunQuery hands this
    // name to WriteResultFile whenever there is a result.
    const char* resultFile;  // none for read.exe
    double seconds;          // how long the exchange takes at speed 1
    Answer (*answer)(const Network&, const Words&, const ToolRun&);
    std::string_view malformed;  // a result the utility cannot read as intended
};

const QueryTool kQueryTools[] = {
    {"read.exe", "-i IP -m MAC -a ADDRESS", nullptr, 0.2, ReadProbe, ""},
    {"version.bat", "IP MAC", "verinfo.txt", 0.3, Version, "~~~~ garbled version line, far longer than a version text ~~~~\n"},
    {"get_device_type.bat", "IP MAC", "get_device_type.tmp", 0.2, DeviceType, "type?\n"},
    {"get_devinf.bat", "IP MAC", "get_devinf.tmp", 0.2, DeviceInfo, "dev=Quillex5 garbled information line\n"},
    {"query_address.bat", "IP", "query_address.tmp", 0.3, QueryAddress, "02-A7-3C-00-00-00\n"},
    {"get_stations.bat", "IP MAC", "get_stations.tmp", 0.5, Stations, "station table unavailable\n"},
    {"per_test.bat", "IP MAC MAC PE SIZE COUNT", "snr.tmp", 3.0, LineTest, "per 0.5 snr 35.2 db, rate: 16MBd/8bpb/ Mask2\n"},
};

// The fault replaces whatever the tool produced, so Empty, Malformed and Error leave a file even
// when the target did not answer. Missing drops a good result.
std::optional<std::string> WithResultFault(const QueryTool& tool, const Faults& faults, std::optional<std::string> text) {
    const auto it = faults.result.find(std::string(tool.name));
    if (it == faults.result.end()) return text;
    switch (it->second) {
        case ResultFault::Missing: return std::nullopt;
        case ResultFault::Empty: return std::string();
        case ResultFault::Malformed: return std::string(tool.malformed);
        case ResultFault::Error: return "ERROR: " + std::string(tool.name) + " failed\n";
    }
    return text;
}

int RunQuery(const QueryTool& tool, const Words& words, const ToolRun& run) {
    // Wrong words end the run before the network is loaded, so they cost no time, leave no file
    // and are reported even when the network file is broken.
    if (const std::string wrong = CheckWords(tool.name, tool.pattern, words); !wrong.empty()) {
        run.err << tool.name << ": " << wrong << '\n';
        return kExitUsage;
    }
    const Network network = LoadNetwork(run.NetworkDir());
    Answer answer = tool.answer(network, words, run);
    // The pause comes before the file is written, so the result appears at the end of the
    // simulated exchange.
    Pause(tool.seconds, SpeedOf(run, network));
    if (answer.target) {
        const Faults& faults = answer.target->faults;
        const std::string name(tool.name);
        // A delay fault is in real seconds: at speed 1.0 a delay of 0.3 stays 0.3, however fast
        // the run is.
        if (const auto delay = faults.delay.find(name); delay != faults.delay.end()) Pause(delay->second, 1.0);
        answer.result = WithResultFault(tool, faults, answer.result);
        // Changes the code alone, so a code of -7 can stand beside a good "0x05" in the result
        // file.
        if (const auto code = faults.exit.find(name); code != faults.exit.end()) answer.code = code->second;
    }
    run.out << tool.name << ": " << answer.console << '\n';
    // A file that cannot be written outranks the tool's own code, an exit fault included.
    if (answer.result && !WriteResultFile(run, tool.resultFile, *answer.result)) return kExitSetup;
    return answer.code;
}

}  // namespace

int RunTool(std::string_view name, const std::vector<std::string>& words, const ToolRun& run) {
    try {
        // Has no row in kQueryTools and does its own word check, with its own negative codes.
        if (name == "program_flash.bat") return ProgramFlash(words, run);
        for (const QueryTool& tool : kQueryTools)
            if (tool.name == name) return RunQuery(tool, words, run);
        run.err << "quillex-sim: \"" << name << "\" is not a Kernel tool\n";
        return kExitUsage;
    } catch (const std::exception& e) {  // the network file, or the Kernel folder itself
        run.err << name << ": " << e.what() << '\n';
        return kExitSetup;
    }
}

std::filesystem::path NetworkDirFor(const std::filesystem::path& kernelDir) {
    std::ifstream marker(kernelDir / ".." / kWorkCopyFileName, std::ios::binary);
    std::string origin;
    // No marker file, or an empty one, means this is not a work copy.
    if (!marker || !std::getline(marker, origin)) return kernelDir;
    while (!origin.empty() && (origin.back() == '\r' || origin.back() == '\n')) origin.pop_back();
    if (origin.empty()) return kernelDir;
    // A first line of "/demo" followed by CR LF is trimmed to "/demo" and gives "/demo/Kernel".
    return PathFromText(origin) / "Kernel";
}

}  // namespace quillex::sim

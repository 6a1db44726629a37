// The Kernel tools as the utility runs them: the real quillex-sim binary, started through
// the tool links of a demo folder made by "quillex-sim make-demo", batch tools by bare
// name inside Kernel, read.exe by full path from the folder above.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kA = "02-A7-3C-00-00-00";
const std::string kB1 = "02-A7-3C-00-00-01";
const std::string kIp = "192.0.2.2";
// The target's MAC stands second and again last; the MacsDiffer row shows that two different ones
// are refused. Each double backslash is a single one in the argument.
const std::string kFlashArgs = kIp + " " + kA + " Phone_4-20_1.0 ..\\Tool\\prm_Quillex5.inf " + kA;

// Splits at any white space and knows no quoting, so an argument with a blank in it cannot be
// passed this way.
std::vector<std::string> Split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A file that cannot be opened gives nullopt and an empty file gives "". The tables depend on that
// difference: "missing" and "empty" are separate faults.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so a tool started next finds the
// whole text on disk.
void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Finished {
    int code;  // the exit status read as a signed 8-bit number, as the utility reads it
    std::string out;
    std::string err;
};

// A started child, its console captured in two files.
class Child {
public:
    // Starts the program and returns at once, so several can run side by side; Wait collects the
    // result. The default speed shrinks a simulated 3 seconds to 30 microseconds, and a test that
    // needs runs to overlap passes a lower one.
    Child(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args,
          const char* speed = "100000")
        : outPath_(cwd / (".out" + std::to_string(counter_))), errPath_(cwd / (".err" + std::to_string(counter_))) {
        // Raised only after both paths are built, so a child's .out and .err share a number and
        // the next child gets its own pair.
        ++counter_;
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into `words`, so that vector must not change between here and execv.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        // From here to execv the code runs in the child. It leaves with _exit, because a normal
        // exit would run the test program's own exit handlers and flush its buffers a second time.
        if (pid_ == 0) {
            // The directory changes first because execv does not search PATH: a bare "version.bat"
            // is looked up in `cwd`. Codes 120 and 121 tell a failed chdir from a failed execv.
            if (::chdir(cwd.c_str()) != 0) ::_exit(120);
            ::setenv("QUILLEX_SIM_SPEED", speed, 1);
            ::dup2(::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            ::dup2(::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            ::execv(program.c_str(), argv.data());
            ::_exit(121);
        }
    }

    Finished Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // An exit status of 254 is read as -2. A child ended by a signal has no exit status and
        // gives -1.
        Finished done{WIFEXITED(status) ? static_cast<std::int8_t>(WEXITSTATUS(status)) : -1,
                      ReadFile(outPath_).value_or(""), ReadFile(errPath_).value_or("")};
        // Removed because `cwd` is often the Kernel folder, where captured output would otherwise
        // pile up between the tools' own files.
        fs::remove(outPath_);
        fs::remove(errPath_);
        return done;
    }

private:
    // Shared by all children of this test process, whatever folder they run in.
    static inline int counter_ = 0;
    fs::path outPath_, errPath_;
    pid_t pid_;
};

// Starts and waits in one go, at the default speed.
Finished RunProgram(const fs::path& cwd, const std::string& program, const std::vector<std::string>& args) {
    return Child(cwd, program, args).Wait();
}

// A fresh demo folder in a temporary directory, removed afterwards.
class DemoFolder : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart, the counter keeps
        // the tests within one program apart.
        root_ = fs::temp_directory_path() /
                ("quillex-sim-test-" + std::to_string(::getpid()) + "-" + std::to_string(++folders_));
        // Process ids come round again, so a folder left by an earlier, interrupted run may have
        // the same name.
        fs::remove_all(root_);
        fs::create_directories(root_);
        kernel_ = root_ / "Kernel";
        const Finished made = RunProgram(root_, QUILLEX_SIM_EXE, {"make-demo", root_.string()});
        // When this fails, GoogleTest skips the test body but still calls TearDown, so the folder
        // is removed in any case.
        ASSERT_EQ(made.code, 0) << made.err;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The file must exist: the optional is dereferenced untested.
    json Network() const { return json::parse(*ReadFile(kernel_ / "network.json")); }
    void SetNetwork(const json& value) const { WriteFile(kernel_ / "network.json", value.dump(2)); }
    // Applies a JSON merge patch to the A target.
    void PatchA(const char* patch) const {
        // Objects are merged key by key, so a patch with only "faults" leaves the rest of the
        // target alone. An array such as "stations" is replaced whole.
        json value = Network();
        value["targets"][0].merge_patch(json::parse(patch));
        SetNetwork(value);
    }

    // A batch tool by bare name inside Kernel; read.exe by full path from the folder above.
    Finished Tool(const std::string& tool, const std::string& args) const {
        // The program is given by full path here, since from the folder above a bare name would
        // not be found.
        if (tool == "read.exe") return RunProgram(root_, (kernel_ / tool).string(), Split(args));
        return RunProgram(kernel_, tool, Split(args));
    }

    std::string VersionOf(const std::string& mac) const {
        const Finished done = Tool("version.bat", kIp + " " + mac);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The text
        // "(none)" then makes the caller's comparison fail as well.
        EXPECT_EQ(done.code, 0) << done.err;
        return ReadFile(kernel_ / "verinfo.txt").value_or("(none)");
    }

    fs::path root_, kernel_;
    static inline int folders_ = 0;
};

// ---------------------------------------------------------------------------------------
// Query tools: result file and exit code for the demo's targets and each kind of fault.

struct ToolCase {
    // `args` is a std::string because the rows build it from the constants above; the other texts
    // are literals.
    const char* name;
    const char* patchA;  // JSON merge patch for the A target, or ""
    const char* tool;
    std::string args;
    int code;
    const char* file;     // the tool's result file, or nullptr (read.exe)
    const char* content;  // its whole expected content; nullptr: no file
};

// The closing line break belongs to the expected text, as the table compares whole files.
const char* const kDevinfA = "dev=Quillex5 mac=02:A7:3C:00:00:00 hw=Phone 4-20 #1.0 pin=4 lines=1 role=master\n";
const char* const kLineAB1 =
    "02:A7:3C:00:00:00->02:A7:3C:00:00:01 pkts 10000 per 0 snr 35.2 db, rate: 16MBd/8bpb/ Mask2\n";
// The words in the order per_test.bat takes them: interface, near MAC, far MAC, setting, packet
// size, packet count.
const std::string kPerArgs = kIp + " " + kA + " " + kB1 + " 255 1400 10000";

// A row that names a file but no content demands that the file is absent. So it is with wrong
// words (-2), which are refused before a tool answers, and with most unanswered queries.
// VersionNoAnswer is the exception: version.bat writes an error line although it exits with 1.
// Result faults leave the exit code at 0, and exit faults leave the result as it was, so each can
// be tested alone.
const ToolCase kToolCases[] = {
    {"ProbeAnswers", "", "read.exe", "-i " + kIp + " -m " + kA + " -a 0x0", 0, nullptr, nullptr},
    {"ProbeNoAnswer", R"({"faults": {"no_answer": true}})", "read.exe", "-i " + kIp + " -m " + kA + " -a 0x0", 1, nullptr, nullptr},
    {"ProbeUnknownMac", "", "read.exe", "-i " + kIp + " -m 02-A7-3C-00-00-09 -a 0x0", 1, nullptr, nullptr},
    {"ProbeOtherInterface", R"({"interface": "192.0.2.9"})", "read.exe", "-i " + kIp + " -m " + kA + " -a 0x0", 1, nullptr, nullptr},
    {"ProbeWithoutAddressWord", "", "read.exe", "-i " + kIp + " -m " + kA, -2, nullptr, nullptr},
    {"ProbeExitFault", R"({"faults": {"exit": {"read.exe": -1}}})", "read.exe", "-i " + kIp + " -m " + kA + " -a 0x0", -1, nullptr, nullptr},

    {"VersionOld", "", "version.bat", kIp + " " + kA, 0, "verinfo.txt", "1.7.1 Mar 30 2006 06:31:26\n"},
    {"VersionRemoteCurrent", "", "version.bat", kIp + " " + kB1, 0, "verinfo.txt", "TQ5481 1.7.5 Jan  9 2007 11:58:56\n"},
    {"VersionRemoteRc10", "", "version.bat", kIp + " 02-A7-3C-00-00-02", 0, "verinfo.txt", "1.7.1 May 29 2006 05:29:06\n"},
    {"VersionNoAnswer", R"({"faults": {"no_answer": true}})", "version.bat", kIp + " " + kA, 1, "verinfo.txt",
     "ERROR: no answer from 02-A7-3C-00-00-00\n"},
    {"VersionErrorLine", R"({"faults": {"result": {"version.bat": "error"}}})", "version.bat", kIp + " " + kA, 0, "verinfo.txt",
     "ERROR: version.bat failed\n"},
    {"VersionEmpty", R"({"faults": {"result": {"version.bat": "empty"}}})", "version.bat", kIp + " " + kA, 0, "verinfo.txt", ""},
    {"VersionMissing", R"({"faults": {"result": {"version.bat": "missing"}}})", "version.bat", kIp + " " + kA, 0, "verinfo.txt", nullptr},
    {"VersionMalformed", R"({"faults": {"result": {"version.bat": "malformed"}}})", "version.bat", kIp + " " + kA, 0, "verinfo.txt",
     "~~~~ garbled version line, far longer than a version text ~~~~\n"},
    {"VersionLowerCaseMac", "", "version.bat", kIp + " 02-a7-3c-00-00-00", -2, "verinfo.txt", nullptr},
    {"VersionColonMac", "", "version.bat", kIp + " 02:A7:3C:00:00:00", -2, "verinfo.txt", nullptr},
    {"VersionOneWord", "", "version.bat", kIp, -2, "verinfo.txt", nullptr},
    {"VersionBadIp", "", "version.bat", "192.0.2 " + kA, -2, "verinfo.txt", nullptr},

    {"DeviceType", "", "get_device_type.bat", kIp + " " + kA, 0, "get_device_type.tmp", "0x05\n"},
    {"DeviceTypeOther", "", "get_device_type.bat", kIp + " 02-A7-3C-00-00-02", 0, "get_device_type.tmp", "0x06\n"},
    {"DeviceTypeMalformed", R"({"faults": {"result": {"get_device_type.bat": "malformed"}}})", "get_device_type.bat",
     kIp + " " + kA, 0, "get_device_type.tmp", "type?\n"},
    {"DeviceTypeNegativeExit", R"({"faults": {"exit": {"get_device_type.bat": -7}}})", "get_device_type.bat", kIp + " " + kA, -7,
     "get_device_type.tmp", "0x05\n"},
    {"DeviceTypeNoAnswer", R"({"faults": {"no_answer": true}})", "get_device_type.bat", kIp + " " + kA, 1, "get_device_type.tmp", nullptr},

    {"Devinf", "", "get_devinf.bat", kIp + " " + kA, 0, "get_devinf.tmp", kDevinfA},
    {"DevinfMalformed", R"({"faults": {"result": {"get_devinf.bat": "malformed"}}})", "get_devinf.bat", kIp + " " + kA, 0,
     "get_devinf.tmp", "dev=Quillex5 garbled information line\n"},
    {"DevinfEmpty", R"({"faults": {"result": {"get_devinf.bat": "empty"}}})", "get_devinf.bat", kIp + " " + kA, 0, "get_devinf.tmp", ""},

    {"QueryAddress", "", "query_address.bat", kIp, 0, "query_address.tmp", "02:A7:3C:00:00:00\n"},
    {"QueryAddressOtherInterface", R"({"interface": "192.0.2.9"})", "query_address.bat", kIp, 1, "query_address.tmp", nullptr},
    {"QueryAddressOnItsInterface", R"({"interface": "192.0.2.9"})", "query_address.bat", "192.0.2.9", 0, "query_address.tmp",
     "02:A7:3C:00:00:00\n"},
    {"QueryAddressMalformed", R"({"faults": {"result": {"query_address.bat": "malformed"}}})", "query_address.bat", kIp, 0,
     "query_address.tmp", "02-A7-3C-00-00-00\n"},
    {"QueryAddressTwoWords", "", "query_address.bat", kIp + " " + kA, -2, "query_address.tmp", nullptr},

    {"Stations", "", "get_stations.bat", kIp + " " + kA, 0, "get_stations.tmp",
     "02:A7:3C:00:00:00\n02:A7:3C:00:00:01\n02:A7:3C:00:00:02\n02:A7:3C:00:00:03\n02:A7:3C:00:00:04\n"
     "02:A7:3C:00:00:05\n02:A7:3C:00:00:06\n"},
    {"StationsMalformed", R"({"faults": {"result": {"get_stations.bat": "malformed"}}})", "get_stations.bat", kIp + " " + kA, 0,
     "get_stations.tmp", "station table unavailable\n"},
    {"StationsNoAnswer", R"({"faults": {"no_answer": true}})", "get_stations.bat", kIp + " " + kA, 1, "get_stations.tmp", nullptr},

    {"LineTest", "", "per_test.bat", kPerArgs, 0, "snr.tmp", kLineAB1},
    {"LineTestSecondRemote", "", "per_test.bat", kIp + " " + kA + " 02-A7-3C-00-00-02 255 1400 10000", 0, "snr.tmp",
     "02:A7:3C:00:00:00->02:A7:3C:00:00:02 pkts 10000 per 0.0123 snr 21.7 db, rate: 8MBd/6bpb/ Mask1\n"},
    {"LineTestRemoteNotOnLine", "", "per_test.bat", kIp + " " + kA + " 02-A7-3C-00-00-09 255 1400 10000", 1, "snr.tmp", nullptr},
    {"LineTestMalformed", R"({"faults": {"result": {"per_test.bat": "malformed"}}})", "per_test.bat", kPerArgs, 0, "snr.tmp",
     "per 0.5 snr 35.2 db, rate: 16MBd/8bpb/ Mask2\n"},
    {"LineTestSettingNotANumber", "", "per_test.bat", kIp + " " + kA + " " + kB1 + " 25%5 1400 10000", -2, "snr.tmp", nullptr},
    {"LineTestFiveWords", "", "per_test.bat", kIp + " " + kA + " " + kB1 + " 255 1400", -2, "snr.tmp", nullptr},
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// Gives each row its own demo folder, so a patch or a result file of one row cannot reach the
// next.
class ToolTable : public DemoFolder, public testing::WithParamInterface<ToolCase> {};

TEST_P(ToolTable, LeavesItsResultFileAndExitCode) {
    const ToolCase& c = GetParam();
    // An empty patch text means the demo network is used as it is.
    if (*c.patchA) PatchA(c.patchA);
    if (c.file) WriteFile(kernel_ / c.file, "stale\n");  // the utility deletes it first; so do we
    // From here on, a file found after the run can only have been written by the tool.
    if (c.file) fs::remove(kernel_ / c.file);

    const Finished done = Tool(c.tool, c.args);

    EXPECT_EQ(done.code, c.code) << done.err;
    // Code -2 stands for wrong argument words, and CheckWords ends each of its messages with the
    // usage line.
    if (c.code == -2) EXPECT_NE(done.err.find("usage:"), std::string::npos) << done.err;
    if (c.file) {
        const auto content = ReadFile(kernel_ / c.file);
        if (c.content) {
            ASSERT_TRUE(content) << c.file << " missing";
            EXPECT_EQ(*content, c.content);
        } else {
            // The text after << is evaluated only if the expectation fails, which is when
            // `content` holds a value.
            EXPECT_FALSE(content) << c.file << " holds: " << *content;
        }
    }
}

// The row's name becomes part of the test's name, so a single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Rows, ToolTable, testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// program_flash.bat: exit code, and the version the target reports afterwards.

struct FlashCase {
    // `versionAfter` is the whole verinfo.txt that a version query leaves after the flash, line
    // break included.
    const char* name;
    const char* patchA;
    std::string args;
    const char* params;  // content of Tool/prm_Quillex5.inf; nullptr: no file
    int code;
    const char* versionAfter;
};

const char* const kOld = "1.7.1 Mar 30 2006 06:31:26\n";
const char* const kNew = "TQ5481 1.7.5 Jan  9 2007 11:58:56\n";
// Names no firmware, so a successful flash installs the default one, the version in kNew.
const char* const kParams = "model=Quillex5\n";

// Codes -101 to -105 leave the old version in place, whether they come from a real cause or from a
// fault. The fault -106 lies outside that range: the flash is carried out, the version changes,
// and only the code is replaced. TargetDoesNotAnswer expects an error line, because the version
// query after it gets no answer either.
const FlashCase kFlashCases[] = {
    {"Success", "", kFlashArgs, kParams, 0, kNew},
    {"FirmwareNamedInParams", "", kFlashArgs, "model=Quillex5\r\nfirmware=TQ5481 1.7.6 Feb  1 2007 10:00:00\r\n", 0,
     "TQ5481 1.7.6 Feb  1 2007 10:00:00\n"},
    {"ForwardSlashes", "", kIp + " " + kA + " Phone_4-20_1.0 ../Tool/prm_Quillex5.inf " + kA, kParams, 0, kNew},
    {"FourWords", "", kIp + " " + kA + " Phone_4-20_1.0 ..\\Tool\\prm_Quillex5.inf", kParams, -101, kOld},
    {"MacsDiffer", "", kIp + " " + kA + " Phone_4-20_1.0 ..\\Tool\\prm_Quillex5.inf " + kB1, kParams, -101, kOld},
    {"ConfigWithoutUnderscores", "", kIp + " " + kA + " Phone-4-20-1.0 ..\\Tool\\prm_Quillex5.inf " + kA, kParams, -101, kOld},
    {"ParamsMissing", "", kFlashArgs, nullptr, -103, kOld},
    {"ParamsUnparsable", "", kFlashArgs, "\x93\x11\xfe\x02 scrambled", -102, kOld},
    {"UnknownModel", "", kFlashArgs, "model=Quillex9\n", -104, kOld},
    {"TargetDoesNotAnswer", R"({"faults": {"no_answer": true}})", kFlashArgs, kParams, -105, "ERROR: no answer from 02-A7-3C-00-00-00\n"},
    {"Fault101", R"({"faults": {"exit": {"program_flash.bat": -101}}})", kFlashArgs, kParams, -101, kOld},
    {"Fault102", R"({"faults": {"exit": {"program_flash.bat": -102}}})", kFlashArgs, kParams, -102, kOld},
    {"Fault103", R"({"faults": {"exit": {"program_flash.bat": -103}}})", kFlashArgs, kParams, -103, kOld},
    {"Fault104", R"({"faults": {"exit": {"program_flash.bat": -104}}})", kFlashArgs, kParams, -104, kOld},
    {"Fault105", R"({"faults": {"exit": {"program_flash.bat": -105}}})", kFlashArgs, kParams, -105, kOld},
    {"OtherExitAfterFlash", R"({"faults": {"exit": {"program_flash.bat": -106}}})", kFlashArgs, kParams, -106, kNew},
};

void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.name; }

class FlashTable : public DemoFolder, public testing::WithParamInterface<FlashCase> {};

TEST_P(FlashTable, EndsWithItsCodeAndChangesTheVersionOnlyOnSuccess) {
    const FlashCase& c = GetParam();
    if (*c.patchA) PatchA(c.patchA);
    const fs::path params = root_ / "Tool" / "prm_Quillex5.inf";
    // The demo folder comes with a sample of this file. It is removed so that ParamsMissing really
    // has none and the other rows use just the text they name.
    fs::remove(params);
    if (c.params) WriteFile(params, c.params);

    // As the utility starts it: full path, Kernel as working directory.
    const Finished done = RunProgram(kernel_, (kernel_ / "program_flash.bat").string(), Split(c.args));

    EXPECT_EQ(done.code, c.code) << done.err;
    // Progress goes to the standard output, messages about failures to the error output.
    if (c.code == 0) EXPECT_NE(done.out.find("Programming 100%"), std::string::npos) << done.out;
    // Code -106 is left out, since there the flash itself worked and no message is due.
    if (c.code < 0 && c.code >= -105) EXPECT_FALSE(done.err.empty());
    // The exit code is not compared, because it is 1 in the row whose target does not answer. The
    // file content covers both cases.
    const Finished version = Tool("version.bat", kIp + " " + kA);
    EXPECT_EQ(ReadFile(kernel_ / "verinfo.txt").value_or("(none)"), c.versionAfter);
}

INSTANTIATE_TEST_SUITE_P(Rows, FlashTable, testing::ValuesIn(kFlashCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoFolder, FlashInstallsTheHardwareConfigurationItWasGiven) {
    // Starts from hardware that differs from the configuration word in kFlashArgs, as the change
    // would not be visible otherwise.
    PatchA(R"({"devinf": "dev=Quillex5 hw=Phone 4-10 #0.9 pin=4 lines=1"})");
    ASSERT_EQ(RunProgram(kernel_, (kernel_ / "program_flash.bat").string(), Split(kFlashArgs)).code, 0);
    ASSERT_EQ(Tool("get_devinf.bat", kIp + " " + kA).code, 0);
    // Only the hardware value is new: "4-10 #0.9" became "4-20 #1.0", while the pin and line
    // fields came through unchanged.
    EXPECT_EQ(ReadFile(kernel_ / "get_devinf.tmp"), "dev=Quillex5 hw=Phone 4-20 #1.0 pin=4 lines=1\n");
}

TEST_F(DemoFolder, TwoFlashesAtOnceBothLand) {
    const std::string argsB1 = kIp + " " + kB1 + " Phone_4-20_1.0 ..\\Tool\\prm_Quillex5.inf " + kB1;
    // Names 1.7.6 because B1 already runs 1.7.5, the default. With that one, a flash of B1 that
    // got lost would go unnoticed.
    WriteFile(root_ / "Tool" / "prm_Quillex5.inf", "model=Quillex5\nfirmware=TQ5481 1.7.6 Feb  1 2007 10:00:00\n");
    // At a speed where each flash takes about 50 ms, both are programming at the same time.
    Child first(kernel_, (kernel_ / "program_flash.bat").string(), Split(kFlashArgs), "200");
    // Started before the first is waited for; with RunProgram the two would run one after the
    // other.
    Child second(kernel_, (kernel_ / "program_flash.bat").string(), Split(argsB1), "200");
    EXPECT_EQ(first.Wait().code, 0);
    EXPECT_EQ(second.Wait().code, 0);
    // Both flashes change the same network file. If one wrote back a state it had read before the
    // other finished, one of these versions would still be the old one.
    EXPECT_EQ(VersionOf(kA), "TQ5481 1.7.6 Feb  1 2007 10:00:00\n");
    EXPECT_EQ(VersionOf(kB1), "TQ5481 1.7.6 Feb  1 2007 10:00:00\n");
}

// A work copy of the folder, as a parallel fleet makes one: Kernel's files, Tool, and
// the file naming the folder it was copied from.
fs::path MakeWorkCopy(const fs::path& root, int n) {
    const fs::path copy = root / "Reports" / ".fleet" / "run" / std::to_string(n);
    fs::create_directories(copy / "Kernel");
    for (const auto& entry : fs::directory_iterator(root / "Kernel")) {
        std::error_code error;  // a temporary file that a running flash renamed meanwhile
        // The tools in Kernel are links, and copy_symlinks copies the link itself instead of the
        // program behind it. The error code variant is used because a file may vanish between
        // listing and copying.
        fs::copy(entry.path(), copy / "Kernel" / entry.path().filename(), fs::copy_options::copy_symlinks, error);
        // An error counts only if the entry is still there. symlink_status looks at the link
        // itself, so a link whose target is gone still counts as present.
        if (error && fs::exists(fs::symlink_status(entry.path()))) throw fs::filesystem_error("copy", entry.path(), error);
    }
    // Without options, copy creates the folder and copies the files directly in it, but no
    // subfolders.
    fs::copy(root / "Tool", copy / "Tool");
    // NetworkDirFor reads this line and appends "Kernel", so the tools in the copy use the network
    // file of `root`.
    WriteFile(copy / ".work-copy", root.string() + "\n");
    return copy;
}

TEST_F(DemoFolder, BenchFlashedFromSixteenWorkCopiesAtOnceLandsInTheSharedNetwork) {
    std::vector<fs::path> copies;
    std::vector<std::unique_ptr<Child>> flashes;
    for (int n = 0; n < 16; ++n) {
        char mac[32];
        // Gives the last byte 00 to 0F, one bench target for each copy.
        std::snprintf(mac, sizeof mac, "02-A7-3C-00-01-%02X", n);
        // Made while the flashes of earlier copies are already running, which is why MakeWorkCopy
        // must put up with files that disappear.
        copies.push_back(MakeWorkCopy(root_, n));
        const fs::path kernel = copies.back() / "Kernel";
        const std::string args = kIp + " " + mac + " Phone_4-20_1.0 ..\\Tool\\prm_Quillex5.inf " + mac;
        flashes.push_back(std::make_unique<Child>(kernel, (kernel / "program_flash.bat").string(), Split(args), "200"));
    }
    // All flashes are waited for before the network file is read, so the checks below see the
    // final state.
    for (auto& flash : flashes) {
        const Finished done = flash->Wait();
        EXPECT_EQ(done.code, 0) << done.err;
    }
    const json network = Network();
    // The three targets A, B1 and B2 come first, then the sixteen bench targets at indexes 3 to
    // 18. A lost update would leave one of those at another version.
    ASSERT_EQ(network["targets"].size(), 19u);
    for (std::size_t i = 3; i < 19; ++i) EXPECT_EQ(network["targets"][i]["version"], "TQ5481 1.7.5 Jan  9 2007 11:58:56") << i;
    // Target A was not flashed, so writing the bench targets must not have touched it.
    EXPECT_EQ(network["targets"][0]["version"], "1.7.1 Mar 30 2006 06:31:26");

    // A query in a copy answers from the shared network and leaves its result in the copy.
    const Finished query = RunProgram(copies[0] / "Kernel", "version.bat", {kIp, "02-A7-3C-00-01-0F"});
    EXPECT_EQ(query.code, 0) << query.err;
    EXPECT_EQ(ReadFile(copies[0] / "Kernel" / "verinfo.txt"), kNew);
    // No query ran in the original Kernel folder during this test, so a file here could only have
    // come from the query in the copy.
    EXPECT_FALSE(fs::exists(kernel_ / "verinfo.txt"));
}

TEST_F(DemoFolder, ReadersNeverWaitForTheNetworkLock) {
    // A writer holding the lock does not keep a query from answering.
    const int lock = ::open((kernel_ / ".network.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    // Held until close below. If a query asked for this lock, VersionOf would hang, because this
    // process waits for the query before it lets go.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    EXPECT_EQ(VersionOf(kA), kOld);
    ::close(lock);
}

// ---------------------------------------------------------------------------------------
// Where the network comes from, and what a broken one gives.

TEST_F(DemoFolder, ToolStartedByRelativePathUsesTheNetworkBesideIt) {
    // From the demo folder, which has no network file of its own.
    const Finished done = RunProgram(root_, "Kernel/version.bat", {kIp, kA});
    EXPECT_EQ(done.code, 0) << done.err;
    // The result also lands beside the tool, not in the working directory.
    EXPECT_EQ(ReadFile(kernel_ / "verinfo.txt"), kOld);
}

TEST_F(DemoFolder, BrokenNetworkFileGivesAClearMessageAndNegativeCode) {
    struct Row {
        const char* content;  // nullptr: no file
        const char* message;
    };
    // Covers text that breaks off, a number out of range, valid JSON with a bad field, and no file
    // at all, where the message must point to the reset command.
    const Row rows[] = {
        {"{ \"targets\": [", "is not valid JSON"},
        {"{\"targets\": [], \"x\": 6e999}", "is not valid JSON"},  // a number no double holds
        {"{\"targets\": [{\"mac\": \"nope\"}]}", "targets[0].mac"},
        {nullptr, "quillex-sim reset"},
    };
    for (const Row& row : rows) {
        // Removed first, so that the row without content really has no network file.
        fs::remove(kernel_ / "network.json");
        if (row.content) WriteFile(kernel_ / "network.json", row.content);
        // Both are tried because they take different ways through RunTool: program_flash.bat has
        // its own function, version.bat goes through RunQuery.
        for (const char* tool : {"version.bat", "program_flash.bat"}) {
            const Finished done = Tool(tool, tool == std::string("version.bat") ? kIp + " " + kA : kFlashArgs);
            // This is kExitSetup, for the flash as well, in spite of its own range of codes.
            EXPECT_EQ(done.code, -3) << tool;
            EXPECT_NE(done.err.find(row.message), std::string::npos) << done.err;
        }
    }
}

// Each run of per_test.bat is the next test of the link: the count survives between
// runs (line-tests.txt), a drop-out is an unanswered test, and a fresh folder starts over.
TEST_F(DemoFolder, VaryingStationIsMeasuredTestAfterTest) {
    const std::string args = kIp + " " + kA + " 02-A7-3C-00-00-05 255 1400 10000";
    std::vector<std::string> lines;
    for (int n = 0; n < 5; ++n) {
        // Without this, a run that wrote nothing would pass off the previous result as its own.
        fs::remove(kernel_ / "snr.tmp");
        const Finished done = Tool("per_test.bat", args);
        ASSERT_EQ(done.code, 0) << done.err;
        lines.push_back(ReadFile(kernel_ / "snr.tmp").value_or("(none)"));
    }
    const std::string head = "02:A7:3C:00:00:00->02:A7:3C:00:00:05 pkts 10000 ";
    // The station has four steps, so the fifth test shows the first values again. That proves the
    // count is carried from one process to the next and wraps around.
    EXPECT_EQ(lines, (std::vector<std::string>{head + "per 0.18 snr 9.2 db, rate: 4MBd/2bpb/ Mask1\n",
                                               head + "per 0.24 snr 8.4 db, rate: 4MBd/2bpb/ Mask1\n",
                                               head + "per 0.15 snr 10.1 db, rate: 4MBd/2bpb/ Mask1\n",
                                               head + "per 0.31 snr 7.9 db, rate: 4MBd/2bpb/ Mask1\n",
                                               head + "per 0.18 snr 9.2 db, rate: 4MBd/2bpb/ Mask1\n"}));

    // Replaces the whole station list, so B1 is the only station left. With a drop-out of one test
    // in every two, test 0 answers and test 1 does not.
    PatchA(R"({"stations": [{"mac": "02:A7:3C:00:00:01", "snr": 30, "per": 0, "rate": ["a", "b"],
               "vary": {"dropout": {"every": 2, "for": 1}}}]})");
    // This link is another key in line-tests.txt, so it starts at test 0 in spite of the five
    // tests above.
    const std::string toB1 = kIp + " " + kA + " " + kB1 + " 255 1400 10000";
    fs::remove(kernel_ / "snr.tmp");
    EXPECT_EQ(Tool("per_test.bat", toB1).code, 0);
    EXPECT_TRUE(fs::exists(kernel_ / "snr.tmp"));
    // Removed so that the last check can tell that a drop-out writes no file.
    fs::remove(kernel_ / "snr.tmp");
    const Finished dropped = Tool("per_test.bat", toB1);
    // A drop-out looks like any unanswered test to the caller; only the console text tells them
    // apart.
    EXPECT_EQ(dropped.code, 1);
    EXPECT_NE(dropped.out.find("drop-out"), std::string::npos) << dropped.out;
    EXPECT_FALSE(fs::exists(kernel_ / "snr.tmp"));
}

TEST_F(DemoFolder, DelayFaultMakesTheToolTakeLonger) {
    // The tools run at speed 100000 here. If the delay were divided by the speed as well, 0.3
    // seconds would shrink to 3 microseconds and the check below would fail.
    PatchA(R"({"faults": {"delay": {"version.bat": 0.3}}})");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tool("version.bat", kIp + " " + kA).code, 0);
    // Only a lower bound is checked, so a slow machine cannot make the test fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(DemoFolder, BadSpeedSettingIsRefused) {
    // Uses Child directly, because RunProgram has no way to pass a speed.
    const Finished done = Child(kernel_, "version.bat", {kIp, kA}, "fast").Wait();
    EXPECT_EQ(done.code, -3);
    // The message must name the variable, so that the reader knows which setting to change.
    EXPECT_NE(done.err.find("QUILLEX_SIM_SPEED"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// The simulator's own commands.

TEST_F(DemoFolder, DemoFolderHoldsToolLinksNetworkAndSampleParameters) {
    // is_symlink looks at the entry itself, so a plain copy of the program under the tool's name
    // would fail here.
    for (const char* tool : {"read.exe", "version.bat", "get_device_type.bat", "get_devinf.bat", "query_address.bat",
                             "get_stations.bat", "per_test.bat", "program_flash.bat"})
        EXPECT_TRUE(fs::is_symlink(kernel_ / tool)) << tool;
    EXPECT_EQ(Network()["targets"].size(), 3u + 16u);  // A, its two B targets, the bench
    const auto params = ReadFile(root_ / "Tool" / "prm_Quillex5.inf");
    ASSERT_TRUE(params);
    // Looks for one line only, so the sample may hold comments and other keys as well.
    EXPECT_NE(params->find("model=Quillex5\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "Tool" / "prm_Quillex5.dat"));
}

TEST_F(DemoFolder, MakeDemoAgainKeepsTheNetworkResetRestoresIt) {
    // Changes the network first, since otherwise a kept network and a newly made one would look
    // the same.
    ASSERT_EQ(RunProgram(kernel_, (kernel_ / "program_flash.bat").string(), Split(kFlashArgs)).code, 0);
    ASSERT_EQ(RunProgram(root_, QUILLEX_SIM_EXE, {"make-demo", root_.string()}).code, 0);
    // Running make-demo a second time must not undo the flash.
    EXPECT_EQ(VersionOf(kA), kNew);

    const Finished status = RunProgram(root_, QUILLEX_SIM_EXE, {"status"});
    EXPECT_EQ(status.code, 0) << status.err;
    EXPECT_NE(status.out.find("02:A7:3C:00:00:00  local"), std::string::npos) << status.out;
    // kNew ends in a line break, so the version must be the last thing on its line in the status
    // output.
    EXPECT_NE(status.out.find(kNew), std::string::npos) << status.out;

    EXPECT_EQ(RunProgram(root_, QUILLEX_SIM_EXE, {"reset"}).code, 0);
    // After the reset the target reports the version it had in a fresh demo folder.
    EXPECT_EQ(VersionOf(kA), kOld);
}

TEST_F(DemoFolder, UnknownCommandShowsUsage) {
    const Finished done = RunProgram(root_, QUILLEX_SIM_EXE, {"frobnicate"});
    // The same code a tool gives for wrong argument words (kExitUsage).
    EXPECT_EQ(done.code, -2);
    EXPECT_NE(done.err.find("usage: quillex-sim"), std::string::npos);
}

}  // namespace

// The faults a technician can meet, each run through the command it hits, on a demo folder
// of the simulated tool set: what the person sees (boxes as "Caption: text", then log
// lines) and that nothing is lost. docs/faults.md lists the rows by the same names.
//
// After every row: the command returned (nothing escaped it), the stored parameter file
// is byte for byte what it was, no plain parameter file is left behind, and the
// process's current directory has not moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DemoFolder.h"
#include "core/AppContext.h"
#include "core/BuildInfo.h"
#include "diag/Diagnose.h"
#include "diag/MacQuery.h"
#include "diag/StationQuery.h"
#include "support/TestSupport.h"
#include "target/VersionQuery.h"
#include "upgrade/Download.h"
#include "upgrade/ParamFiles.h"

namespace quillex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::DemoFolder;
using test::ReadFile;
using test::WriteFile;
using test::WriteScript;
using Lines = std::vector<std::string>;

enum class Command { GetVersion, Download, UpgradeQuery, DiagQuery, Diagnose };

const Mac TargetA{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x00}};
const Mac TargetB{{0x02, 0xA7, 0x3C, 0x00, 0x00, 0x01}};
const std::string VersionBox = "Error: Can't get target's version";
const std::string VersionErr = "Err: Can't get target's version.";
const std::string TypeErr = "Err: Can't get target's device_type.";
const std::string DevinfErr = "Err: Can't get target's devinf.";
const std::string HwBox = "Error: HW doesn't match, upgrade failed.";
const std::string FailBox = "Fail: Upgrade Fail";
const std::string QueryErr = "Err: Can't query target's MAC address.";
const std::string QueryBox = "Error: Can't query MAC address.";
const std::string DiagnoseBox = "Error: Err: Diagnose fail.";

// One demo folder, its stored parameter file made as the program's first Download makes
// it, and the context of both tabs: the Upgrade tab on target A, the Diagnostic tab on A
// and its station B.
class Bench {
 public:
  Bench() {
    ctx.CurrentIp = "192.0.2.2";
    ctx.UpgradeMac = TargetA;
    ctx.LocalMac = TargetA;
    ctx.RemoteMac = TargetB;
    EXPECT_TRUE(PrepareParamFiles(ctx));
    RemoveParamText(ctx);
    ui.messages.clear();
    stored = ReadFile(ScrambledParamPath(ctx));
  }

  fs::path Kernel() const { return demo.path() / "Kernel"; }
  fs::path Tool() const { return demo.path() / "Tool"; }

  // Puts a script in place of a tool (a link to the simulator, never written through).
  void ReplaceTool(const std::string& name, const std::string& shellLines) {
    fs::remove(Kernel() / name);
    WriteScript(Kernel() / name, "#!/bin/sh\n" + shellLines + "\n");
  }

  // A fault of the simulated target A: "result" (missing, empty, malformed, error) or
  // "exit" (a code), for one tool.
  void TargetFault(const std::string& kind, const std::string& tool, const json& value) {
    demo.EditNetwork([&](json& network) { DemoFolder::TargetA(network)["faults"][kind][tool] = value; });
  }

  // Once `tool` has ended, the target no longer answers on CurrentIp: the PC's interface
  // lost its address or went away in the middle of the command. The tool is wrapped in a
  // script that runs it and then puts that network in place.
  void InterfaceGoesAfter(const std::string& tool) {
    json network = json::parse(ReadFile(Kernel() / "network.json"));
    DemoFolder::TargetA(network)["interface"] = "198.51.100.99";
    WriteFile(Kernel() / "network.gone.json", network.dump(2));
    fs::remove(Kernel() / tool);
    WriteScript(Kernel() / tool, "#!/bin/bash\n(exec -a \"$0\" \"" QUILLEX_SIM "\" \"$@\")\ncode=$?\n"
                                 "cp \"$(dirname \"$0\")/network.gone.json\" \"$(dirname \"$0\")/network.json\"\n"
                                 "exit $code\n");
  }

  void Run(Command command) {
    switch (command) {
      case Command::GetVersion: GetVersion(ctx, &log); break;
      case Command::Download: DownloadFirmware(ctx, &log); break;
      case Command::UpgradeQuery: UpgradeMacQuery(ctx, &log); break;
      case Command::DiagQuery: DiagMacQuery(ctx); break;
      case Command::Diagnose: Diagnose(ctx, "255", ".", &log); break;
    }
  }

  // Boxes as "Caption: text", the reasons that led their details as "reason: " and the
  // reason, Yes/No questions as "Question: text" (answered No), then
  // log lines.
  Lines Seen() const {
    Lines seen;
    for (const auto& box : ui.messages) seen.push_back(box.caption + ": " + box.text);
    for (const auto& reason : ui.reasons) seen.push_back("reason: " + reason);
    for (const auto& question : ui.questions) seen.push_back("Question: " + question.text);
    for (const auto& choice : ui.choices) seen.push_back("choice: " + std::to_string(choice.size()) + " candidates");
    seen.insert(seen.end(), log.lines.begin(), log.lines.end());
    return seen;
  }

  DemoFolder demo;
  test::RecordingUi ui;
  test::RecordingLog log;
  AppContext ctx{ui, demo.path()};
  std::string stored;       // what the stored parameter file must hold afterwards
  bool toolFolder = true;   // false: the row took Tool away, and nothing may make it again
};

struct Row {
  const char* name;
  Command command;
  std::function<void(Bench&)> arrange;
  Lines shown;  // each must be among what the person saw; {Kernel} and {Tool} stand for the folders
};

std::vector<Row> Rows() {
  using F = Bench;
  const auto missing = [](const char* tool) { return [tool](F& f) { fs::remove(f.Kernel() / tool); }; };
  const auto notExecutable = [](const char* tool) {
    return [tool](F& f) {
      fs::remove(f.Kernel() / tool);
      WriteFile(f.Kernel() / tool, "#!/bin/sh\nexit 0\n");  // no execute permission
    };
  };
  const auto result = [](const char* tool, const char* how) {
    return [tool, how](F& f) { f.TargetFault("result", tool, how); };
  };
  const auto exits = [](const char* tool, int code) { return [tool, code](F& f) { f.TargetFault("exit", tool, code); }; };
  // A tool gone wrong: its result file is 8 GiB (sparse, so the test costs no disk).
  const auto huge = [](const char* tool, const char* file) {
    return [tool, file](F& f) { f.ReplaceTool(tool, std::string("truncate -s 8G ") + file); };
  };
  const auto binary = [](const char* tool, const char* file) {
    return [tool, file](F& f) { f.ReplaceTool(tool, std::string("printf '\\377\\376\\001\\033[2J\\200\\n' > ") + file); };
  };
  const auto undeletable = [](const char* file) {
    return [file](F& f) { WriteFile(f.Kernel() / file / "inside", "x"); };  // a folder in its place
  };

  return {
      // --- a Kernel tool missing ---
      {"version.bat missing", Command::GetVersion, missing("version.bat"),
       {"Error: Err: Can't find version.bat", VersionErr, VersionBox}},
      {"get_device_type.bat missing", Command::GetVersion, missing("get_device_type.bat"),
       {"Error: Err: Can't find get_device_type.bat", TypeErr, VersionBox}},
      {"get_devinf.bat missing (Get Version)", Command::GetVersion, missing("get_devinf.bat"),
       {"Error: Err: Can't find get_devinf.bat", DevinfErr, VersionBox}},
      {"get_devinf.bat missing (Download)", Command::Download, missing("get_devinf.bat"),
       {"Error: Err: Can't find get_devinf.bat", HwBox, "reason: get_devinf.bat is not in the Kernel folder {Kernel}."}},
      {"read.exe missing (Download)", Command::Download, missing("read.exe"),
       {"Err: Can't find Kernel\\read.exe file.", FailBox}},
      {"program_flash.bat missing", Command::Download, missing("program_flash.bat"),
       {"Err: can't run program_flash.bat", "Err: upgrade fail.", FailBox}},
      {"query_address.bat missing", Command::UpgradeQuery, missing("query_address.bat"),
       {"Error: Err: Can't find query_address.bat", QueryErr, QueryBox}},
      {"get_stations.bat missing", Command::DiagQuery, missing("get_stations.bat"),
       {"Error: Err: Can't find get_stations.bat", QueryBox}},
      {"read.exe missing (Diagnose)", Command::Diagnose, missing("read.exe"),
       {"Error: Err: Can't find {Kernel}/read.exe", "Err: can't connect to A target(local)",
        "Error: Err: Can't connect to 02-A7-3C-00-00-00"}},
      {"per_test.bat missing", Command::Diagnose, missing("per_test.bat"),
       {"Error: Err: Can't find per_test.bat", "Err: can't open Kernel\\snr.tmp", DiagnoseBox}},

      // --- a Kernel tool that cannot be started ---
      {"version.bat not executable", Command::GetVersion, notExecutable("version.bat"), {VersionErr, VersionBox}},
      {"get_devinf.bat not executable (Download)", Command::Download, notExecutable("get_devinf.bat"),
       {HwBox, "reason: get_devinf.bat failed: it ended with -1 (or could not be started, or was stopped)."}},
      {"program_flash.bat not executable", Command::Download, notExecutable("program_flash.bat"),
       {"Err: can't run program_flash.bat", FailBox}},
      {"query_address.bat not executable", Command::UpgradeQuery, notExecutable("query_address.bat"),
       {QueryErr, QueryBox}},
      {"per_test.bat not executable", Command::Diagnose, notExecutable("per_test.bat"),
       {"Err: can't open Kernel\\snr.tmp", DiagnoseBox}},

      // --- exit codes ---
      {"version.bat ends with a negative code", Command::GetVersion, exits("version.bat", -7), {VersionErr, VersionBox}},
      {"get_devinf.bat ends with a negative code (Download)", Command::Download, exits("get_devinf.bat", -7),
       {HwBox, "reason: get_devinf.bat failed: it ended with -7 (or could not be started, or was stopped)."}},
      {"program_flash.bat ends with -105", Command::Download, exits("program_flash.bat", -105),
       {"Err: flash programming failed.", "Err: upgrade fail.", FailBox}},
      {"program_flash.bat ends with an unlisted negative code", Command::Download, exits("program_flash.bat", -7),
       {"Err: upgrade fail.", FailBox}},
      {"read.exe does not answer (Download)", Command::Download, exits("read.exe", 1),
       {"Err: Can't connect to target 02-A7-3C-00-00-00", FailBox}},
      {"query_address.bat ends with a negative code after its answer", Command::UpgradeQuery,
       exits("query_address.bat", -7), {"02:A7:3C:00:00:00", "Ok."}},

      // --- result files: missing, empty, malformed, an error line ---
      {"verinfo.txt missing", Command::GetVersion, result("version.bat", "missing"), {VersionErr, VersionBox}},
      {"verinfo.txt empty", Command::GetVersion, result("version.bat", "empty"), {VersionErr, VersionBox}},
      {"verinfo.txt holds an ERROR line", Command::GetVersion, result("version.bat", "error"), {VersionErr, VersionBox}},
      {"get_device_type.tmp missing", Command::GetVersion, result("get_device_type.bat", "missing"),
       {TypeErr, VersionBox}},
      // Read as the C scan reads it: no number is 0, and the log says so.
      {"get_device_type.tmp malformed", Command::GetVersion, result("get_device_type.bat", "malformed"),
       {"device_type = 0x00"}},
      {"get_devinf.tmp missing (Download)", Command::Download, result("get_devinf.bat", "missing"),
       {HwBox, "reason: get_devinf.bat ended with 0 but left no get_devinf.tmp."}},
      {"get_devinf.tmp malformed (Download)", Command::Download, result("get_devinf.bat", "malformed"),
       {"Question: Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which "
        "hardware configuration =__ ?",
        HwBox}},
      {"query_address.tmp missing", Command::UpgradeQuery, result("query_address.bat", "missing"),
       {QueryErr, QueryBox}},
      {"query_address.tmp malformed", Command::UpgradeQuery, result("query_address.bat", "malformed"),
       {QueryErr, QueryBox}},
      {"get_stations.tmp missing", Command::DiagQuery, result("get_stations.bat", "missing"), {QueryBox}},
      {"get_stations.tmp empty", Command::DiagQuery, result("get_stations.bat", "empty"),
       {"Error: Can't find B Target (Remote Target)"}},
      {"snr.tmp missing", Command::Diagnose, result("per_test.bat", "missing"),
       {"Err: can't open Kernel\\snr.tmp", DiagnoseBox}},
      {"snr.tmp malformed", Command::Diagnose, result("per_test.bat", "malformed"),
       {"Err: can't get SNR ,PER and PE.", DiagnoseBox}},

      // --- result files: huge, binary ---
      {"verinfo.txt huge", Command::GetVersion, huge("version.bat", "verinfo.txt"), {VersionErr, VersionBox}},
      {"get_device_type.tmp huge", Command::GetVersion, huge("get_device_type.bat", "get_device_type.tmp"),
       {"device_type = 0x00"}},
      {"get_devinf.tmp huge (Download)", Command::Download, huge("get_devinf.bat", "get_devinf.tmp"),
       {"Question: Download the new firmware with hardware configuration = Phone_4-20_1.0 into the target which "
        "hardware configuration =__ ?",
        HwBox}},
      {"query_address.tmp huge", Command::UpgradeQuery, huge("query_address.bat", "query_address.tmp"),
       {QueryErr, QueryBox}},
      {"get_stations.tmp huge", Command::DiagQuery, huge("get_stations.bat", "get_stations.tmp"),
       {"Error: Can't find B Target (Remote Target)"}},
      {"snr.tmp huge", Command::Diagnose, huge("per_test.bat", "snr.tmp"),
       {"Err: can't get SNR ,PER and PE.", DiagnoseBox}},
      // A good answer followed by a long tail is the answer: the rest is never read.
      {"query_address.tmp answer with a long tail", Command::UpgradeQuery,
       [](F& f) {
         f.ReplaceTool("query_address.bat",
                       "{ echo 02:A7:3C:00:00:00; head -c 1048576 /dev/zero | tr '\\0' j; } > query_address.tmp");
       },
       {"02:A7:3C:00:00:00", "Ok."}},
      {"get_device_type.tmp answer with a long tail", Command::GetVersion,
       [](F& f) {
         f.ReplaceTool("get_device_type.bat",
                       "{ echo 0x1f; head -c 1048576 /dev/zero | tr '\\0' j; } > get_device_type.tmp");
       },
       {"device_type = 0x1F", "Ok."}},
      {"get_stations.tmp of 20,000 stations", Command::DiagQuery,
       [](F& f) {
         f.ReplaceTool("get_stations.bat",
                       "for i in $(seq 1 20000); do printf '02:A8:%02X:%02X:00:00\\n' $((i / 256)) $((i % 256)); done"
                       " > get_stations.tmp");
       },
       {"choice: 20000 candidates"}},
      // Shown as the tool wrote it (the window shows the bytes as the toolkit draws them).
      {"verinfo.txt binary", Command::GetVersion, binary("version.bat", "verinfo.txt"),
       {"Success: Current Version is \xff\xfe\x01\x1b[2J\x80"}},
      {"query_address.tmp binary", Command::UpgradeQuery, binary("query_address.bat", "query_address.tmp"),
       {QueryErr, QueryBox}},
      {"get_stations.tmp binary", Command::DiagQuery, binary("get_stations.bat", "get_stations.tmp"),
       {"Error: Can't find B Target (Remote Target)"}},
      {"snr.tmp binary", Command::Diagnose, binary("per_test.bat", "snr.tmp"),
       {"Err: can't get SNR ,PER and PE.", DiagnoseBox}},

      // --- result files: stale and undeletable ---
      {"verinfo.txt stale, the tool leaves none", Command::GetVersion,
       [](F& f) {
         WriteFile(f.Kernel() / "verinfo.txt", std::string(BuildFirmwareId) + "\n");
         f.TargetFault("result", "version.bat", "missing");
       },
       {VersionErr, VersionBox}},
      {"verinfo.txt undeletable", Command::GetVersion, undeletable("verinfo.txt"), {VersionErr, VersionBox}},
      {"get_devinf.tmp undeletable (Download)", Command::Download, undeletable("get_devinf.tmp"),
       {HwBox, "reason: An old get_devinf.tmp could not be deleted, so get_devinf.bat did not run."}},
      {"snr.tmp undeletable", Command::Diagnose, undeletable("snr.tmp"),
       {"Error: Can't delete {Kernel}/snr.tmp: Directory not empty"}},

      // --- the folders ---
      {"Kernel missing (Get Version)", Command::GetVersion, [](F& f) { fs::remove_all(f.Kernel()); }, {VersionBox}},
      {"Kernel missing (Download)", Command::Download, [](F& f) { fs::remove_all(f.Kernel()); },
       {HwBox, "reason: The Kernel folder {Kernel} could not be entered, so get_devinf.bat did not run."}},
      {"Kernel is a file (Diagnose)", Command::Diagnose,
       [](F& f) {
         fs::remove_all(f.Kernel());
         WriteFile(f.Kernel(), "not a folder");
       },
       {"Err: can't connect to A target(local)"}},
      {"Tool missing", Command::Download,
       [](F& f) {
         fs::remove_all(f.Tool());
         f.toolFolder = false;
       },
       {"Information: Can't find {Tool}/prm_Quillex5.dat\nTry to create it.", "Error: Can't find {Tool}/prm_Quillex5.inf"}},
      {"Tool is a file", Command::Download,
       [](F& f) {
         fs::remove_all(f.Tool());
         WriteFile(f.Tool(), "not a folder");
         f.toolFolder = false;
       },
       {"Information: Can't find {Tool}/prm_Quillex5.dat\nTry to create it.", "Error: Can't find {Tool}/prm_Quillex5.inf"}},
      {"stored parameter file corrupted", Command::Download,
       [](F& f) {
         f.stored = std::string("\x13\x37 not the parameters \xff\n", 24);
         WriteFile(ScrambledParamPath(f.ctx), f.stored);
       },
       {"Err: failed to process parameters of mkprm.exe", "Err: upgrade fail.", FailBox}},

      // --- the PC's interface and the simulated network ---
      {"interface goes during Get Version", Command::GetVersion, [](F& f) { f.InterfaceGoesAfter("version.bat"); },
       {TypeErr, VersionBox}},
      {"interface goes before the flash", Command::Download,
       [](F& f) { f.InterfaceGoesAfter("read.exe"); },
       {"Err: flash programming failed.", FailBox}},
      {"simulator's network file broken", Command::GetVersion,
       [](F& f) { WriteFile(f.Kernel() / "network.json", "{ \"targets\": [ {"); }, {VersionErr, VersionBox}},
  };
}

std::string Expand(std::string text, const Bench& bench) {
  for (const auto& [mark, path] : {std::pair{std::string("{Kernel}"), bench.Kernel()}, std::pair{std::string("{Tool}"), bench.Tool()}}) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, mark.size(), path.string());
  }
  return text;
}

TEST(FaultTableTest, EveryFaultEndsInAClearMessageWithNothingLost) {
  const fs::path ours = fs::current_path();
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    Bench bench;  // a fresh folder: no row sees another's fault
    row.arrange(bench);

    bench.Run(row.command);  // nothing may escape it

    const Lines seen = bench.Seen();
    // QUILLEX_FAULTS_SHOW=1 prints what each row showed, for docs/faults.md.
    if (std::getenv("QUILLEX_FAULTS_SHOW") != nullptr) {
      std::cout << "## " << row.name << "\n";
      for (const std::string& line : seen) std::cout << "    " << line << "\n";
    }
    for (const std::string& text : row.shown) {
      const std::string expected = Expand(text, bench);
      EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end())
          << "not shown: " << expected << "\nshown:\n" << ::testing::PrintToString(seen);
    }
    // The hardware check writes no line: when it stops a Download, the pane stays empty.
    if (std::find(seen.begin(), seen.end(), HwBox) != seen.end()) {
      EXPECT_EQ(bench.log.lines, Lines{});
    }
    EXPECT_FALSE(fs::exists(PlainParamPath(bench.ctx)));
    if (bench.toolFolder) {
      EXPECT_EQ(ReadFile(ScrambledParamPath(bench.ctx)), bench.stored);
    } else {
      EXPECT_FALSE(fs::is_directory(bench.Tool()));
    }
    EXPECT_EQ(fs::current_path(), ours);
  }
}

}  // namespace
}  // namespace quillex

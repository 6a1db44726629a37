#include "commands.h"
#include "path_text.h"

#include "network_file.h"
#include "param_file.h"
#include "tools.h"

#include <cstdio>
#include <fstream>
#include <ostream>

namespace quillex::sim {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: quillex-sim COMMAND [DIR]\n"
    "  status [DIR]          show the targets, their firmware, lines and faults\n"
    "  reset [DIR]           restore the demo network (firmware, faults, everything)\n"
    "  install-kernel DIR    link the Kernel tools in DIR to this program, mark DIR as\n"
    "                        simulated; add the demo network if DIR has none\n"
    "  make-demo DIR         install-kernel DIR/Kernel, and add the sample parameter file\n"
    "                        DIR/Tool/prm_Quillex5.inf unless the Tool folder has one\n"
    "DIR is a Kernel folder or the folder that holds one; it defaults to the current folder.\n"
    "Called through a link named like a Kernel tool (read.exe, version.bat, ...), the program\n"
    "is that tool, working with the network.json beside the link.\n";

// A demo folder's Kernel folder when DIR holds one and no network file of its own.
fs::path KernelDirOf(const fs::path& dir) {
    if (!fs::exists(NetworkPath(dir)) && fs::is_directory(dir / "Kernel")) return dir / "Kernel";
    return dir;
}

std::string FaultSummary(const Faults& faults) {
    if (faults.Empty()) return "none";
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (faults.noAnswer) add("no_answer");
    for (const auto& [tool, fault] : faults.result) add("result " + tool + "=" + std::string(ResultFaultName(fault)));
    for (const auto& [tool, code] : faults.exit) add("exit " + tool + "=" + std::to_string(code));
    for (const auto& [tool, seconds] : faults.delay) {
        char text[32];
        std::snprintf(text, sizeof text, "%gs", seconds);
        add("delay " + tool + "=" + text);
    }
    return text;
}

void PrintStatus(const fs::path& kernelDir, const Network& network, std::ostream& out) {
    out << "network " << PathText(NetworkPath(kernelDir)) << ", speed " << network.speed << '\n';
    for (const Target& t : network.targets) {
        char type[8];
        std::snprintf(type, sizeof type, "0x%02X", t.deviceType);
        out << '\n'
            << ColonMac(t.mac) << (t.local ? "  local (wired to the PC)" : "  remote")
            << ", answers on " << (t.interface == "any" ? "any interface" : t.interface) << '\n'
            << "  version      " << t.version << '\n'
            << "  device type  " << type << '\n'
            << "  devinf       " << t.devinf << '\n';
        const char* label = "  line         ";
        for (const Station& s : t.stations) {
            out << label << ColonMac(s.mac) << "  snr " << s.snr << " dB, per " << s.per << ", rate " << s.rate1 << ' '
                << s.rate2 << (s.vary.Empty() ? "" : "  (varies from test to test)") << '\n';
            label = "               ";
        }
        out << "  faults       " << FaultSummary(t.faults) << '\n';
    }
}

#ifdef _WIN32
// MinGW's libstdc++ refuses copy_file(..., overwrite_existing) onto an existing file
// ("File exists"), so a second make-demo removes the old copy first.
void CopyOver(const fs::path& from, const fs::path& to) {
    fs::remove(to);
    fs::copy_file(from, to);
}

// A Windows Kernel folder holds real programs and batch files, as a vendor's does: a copy
// of this program as quillex-sim.exe, another named read.exe (a tool by its name), and
// batch files that run the copy as themselves and pass its exit code on, so the utility
// goes through the command interpreter exactly as with real tools.
void PlaceTools(const fs::path& kernelDir, const fs::path& program) {
    const fs::path simulator = kernelDir / "quillex-sim.exe";
    std::error_code differs;
    if (!fs::equivalent(program, simulator, differs))
        CopyOver(program, simulator);
    for (std::string_view tool : kToolNames) {
        const fs::path path = kernelDir / tool;
        if (tool.ends_with(".exe")) {
            CopyOver(program, path);
            continue;
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "@echo off\r\n"
                "rem Simulated Kernel tool: quillex-sim.exe beside this file acts as " << tool << ".\r\n"
                "\"%~dp0quillex-sim.exe\" --as \"%~f0\" %*\r\n"
                "exit /b %ERRORLEVEL%\r\n";
        file.flush();
        if (!file) throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
    }
}
#else
void PlaceTools(const fs::path& kernelDir, const fs::path& program) {
    for (std::string_view tool : kToolNames) {
        const fs::path link = kernelDir / tool;
        fs::remove(link);
        fs::create_symlink(program, link);
    }
}
#endif

// The utility's front ends read this file as the sign that the targets behind this Kernel
// are simulated, and say so; only this program writes it, so a real tool set never has it.
constexpr const char* kSimulatedMark = "simulated-targets.txt";

void MarkSimulated(const fs::path& kernelDir) {
    const fs::path mark = kernelDir / kSimulatedMark;
    std::ofstream file(mark, std::ios::binary | std::ios::trunc);
    file << "The tools in this folder are the simulated tool set: they answer for simulated targets,\n"
            "and nothing real is upgraded or diagnosed. A real Kernel tool set never holds this file.\n";
    file.flush();
    if (!file) throw fs::filesystem_error("cannot write", mark, std::make_error_code(std::errc::io_error));
}

void InstallKernel(const fs::path& kernelDir, const fs::path& program, std::ostream& out) {
    fs::create_directories(kernelDir);
    PlaceTools(kernelDir, program);
    MarkSimulated(kernelDir);
    out << "Kernel tools in " << PathText(kernelDir) << " run " << PathText(program) << '\n';
    if (!fs::exists(NetworkPath(kernelDir))) {
        ReplaceNetwork(kernelDir, DemoNetwork());
        out << "demo network written to " << PathText(NetworkPath(kernelDir)) << '\n';
    }
}

int MakeDemo(const fs::path& dir, const fs::path& program, std::ostream& out, std::ostream& err) {
    InstallKernel(dir / "Kernel", program, out);
    const fs::path tool = dir / "Tool";
    fs::create_directories(tool);
    const fs::path plain = tool / "prm_Quillex5.inf";
    // A stored parameter file means the utility already made it from the sample; a new
    // plain file beside it would be overwritten and deleted by the next Download anyway.
    if (fs::exists(plain) || fs::exists(tool / "prm_Quillex5.dat")) return 0;
    std::ofstream file(plain, std::ios::binary);
    file << SampleParamText();
    file.flush();
    if (!file) {
        err << "quillex-sim: cannot write " << PathText(plain) << '\n';
        return kExitSetup;
    }
    out << "sample parameter file written to " << PathText(plain) << '\n';
    return 0;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, const fs::path& program, std::ostream& out, std::ostream& err) {
    const std::string command = args.empty() ? "" : args[0];
    const bool needsDir = command == "install-kernel" || command == "make-demo";
    const bool known = needsDir || command == "status" || command == "reset";
    if (command == "help" || command == "--help" || command == "-h") {
        out << kUsage;
        return 0;
    }
    if (!known || args.size() > 2 || (needsDir && args.size() != 2)) {
        err << (known || command.empty() ? "" : "quillex-sim: unknown command \"" + command + "\"\n") << kUsage;
        return kExitUsage;
    }
    const fs::path dir = args.size() == 2 ? PathFromText(args[1]) : fs::current_path();
    try {
        if (command == "install-kernel") {
            InstallKernel(dir, program, out);
            return 0;
        }
        if (command == "make-demo") return MakeDemo(dir, program, out, err);
        const fs::path kernelDir = KernelDirOf(dir);
        if (command == "reset") {
            ReplaceNetwork(kernelDir, DemoNetwork());
            fs::remove(kernelDir / "line-tests.txt");  // the varying lines start over
            out << "demo network restored in " << PathText(NetworkPath(kernelDir)) << '\n';
            return 0;
        }
        PrintStatus(kernelDir, LoadNetwork(kernelDir), out);
        return 0;
    } catch (const NetworkError& e) {
        err << "quillex-sim: " << e.what() << '\n';
    } catch (const fs::filesystem_error& e) {
        err << "quillex-sim: " << e.what() << '\n';
    }
    return kExitSetup;
}

}  // namespace quillex::sim

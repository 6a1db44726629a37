// quillex-sim: the stand-in Kernel tool set. Called through a link named like a tool it
// is that tool; called by its own name it runs one of its commands.
//
// On Windows the tools are a copy of this program named read.exe and batch files that run
// `quillex-sim.exe --as "%~f0" %*`: --as PATH makes the program the tool PATH names, in
// the folder PATH is in, as if it had been started through a link there.
#include "commands.h"
#include "network.h"
#include "path_text.h"
#include "tools.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace fs = std::filesystem;
using namespace quillex::sim;

namespace {

#ifdef _WIN32
// The command line as UTF-8 words: main's argv is in the ANSI code page, which cannot
// hold every character of a folder's name.
std::vector<std::string> CommandLineWords() {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> words;
    for (int i = 0; wide && i < count; ++i) words.push_back(PathText(fs::path(wide[i])));
    ::LocalFree(wide);
    return words;
}
#endif

fs::path ThisProgram(const std::string& invoked) {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length > 0 && length < buffer.size()) return fs::path(buffer.substr(0, length));
#else
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) return program;
#endif
    return fs::absolute(PathFromText(invoked));
}

// The answer to "--identify", under any name the program runs as: a fixed line that says
// the tools are this simulator. The utility finds the same line in the program file
// without running it, to tell a simulated Kernel from a real one whatever mark it holds.
constexpr const char* kIdentity = "quillex-sim identity: simulated targets, no real upgrade";

bool HasFolder(const std::string& invoked) {
#ifdef _WIN32
    return invoked.find_first_of("/\\:") != std::string::npos;
#else
    return invoked.find('/') != std::string::npos;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> words = CommandLineWords();
#else
    std::vector<std::string> words(argv, argv + argc);
#endif
    std::string invoked = words.empty() ? "quillex-sim" : words.front();
    std::vector<std::string> args(words.begin() + std::min<std::size_t>(words.size(), 1), words.end());
    if (args.size() >= 2 && args[0] == "--as") {
        invoked = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    const std::string name = PathFromText(invoked).filename().string();
    if (args.size() == 1 && args[0] == "--identify") {
        std::cout << kIdentity << '\n';
        return 0;
    }

    if (!IsToolName(name)) return RunCommand(args, ThisProgram(invoked), std::cout, std::cerr);

    // The tools live in the Kernel folder beside their links: a tool started by path finds
    // its network there, one started by bare name in the folder it was started in. The link
    // is not followed, so every Kernel folder has a network of its own.
    const fs::path kernelDir = HasFolder(invoked) ? PathFromText(invoked).parent_path() : fs::path(".");
    std::optional<double> speed;
    if (const char* text = std::getenv("QUILLEX_SIM_SPEED"); text && *text) {
        speed = ParseSpeed(text);
        if (!speed) {
            std::cerr << name << ": QUILLEX_SIM_SPEED=\"" << text << "\" is not a number above 0\n";
            return kExitSetup;
        }
    }
    return RunTool(name, args, {kernelDir, speed, std::cout, std::cerr, NetworkDirFor(kernelDir)});
}

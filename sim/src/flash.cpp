// program_flash.bat: builds a firmware image from the parameter file and programs it
// into the target, then the target runs the new firmware. Each stage that can fail ends
// with its own code, and a fault set for the tool in the network file makes that stage
// fail on purpose.
#include "network_file.h"
#include "path_text.h"
#include "param_file.h"
#include "tool_support.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

namespace quillex::sim {
namespace fs = std::filesystem;

namespace {

// Runs the stages in a fixed order on a network loaded once, with pauses to pace the output. The
// network is written only after programming reaches 100%, so a failed stage leaves the target's
// firmware as it was. A configured exit code that matches no stage does not stop the run: the
// target is updated and the code is returned at the end.
constexpr std::string_view kName = "program_flash.bat";

// The parameter file word is written as seen from the Kernel folder, with backslashes.
fs::path ParamPath(const ToolRun& run, std::string word) {
    std::replace(word.begin(), word.end(), '\\', '/');
    const fs::path path = PathFromText(word);
    // With kernelDir /demo/Kernel, "..\Tool\a.inf" becomes /demo/Tool/a.inf.
    return path.is_absolute() ? path : (run.kernelDir / path).lexically_normal();
}

}  // namespace

int ProgramFlash(const std::vector<std::string>& words, const ToolRun& run) {
    const auto fail = [&](int code, const std::string& why) {
        run.err << kName << ": " << why << '\n';
        return code;
    };
    if (const std::string wrong = CheckWords(kName, "IP MAC CONFIG FILE MAC", words); !wrong.empty())
        return fail(kFlashBadWords, wrong);
    // Compared as text, before the network is loaded.
    if (words[1] != words[4])
        return fail(kFlashBadWords, "the target MAC " + words[1] + " and the probed MAC " + words[4] + " differ");

    const Network network = LoadNetwork(run.NetworkDir());
    // Dereferenced without a test, here and for the hardware word, so CheckWords must already have
    // turned away words that do not parse.
    const Mac mac = *ParseCommandMac(words[1]);
    const std::string hardware = *HardwareFromConfigWord(words[2]);
    // May be null; that is reported only at the programming stage, so parameter and image errors
    // come first. Until then an unknown target counts as having no faults.
    const Target* target = network.Find(mac);
    const Faults none;
    const Faults& faults = target ? target->faults : none;
    const auto exitFault = faults.exit.find(std::string(kName));
    const auto faultAt = [&](int code) { return exitFault != faults.exit.end() && exitFault->second == code; };
    const double speed = SpeedOf(run, network);
    if (const auto delay = faults.delay.find(std::string(kName)); delay != faults.delay.end())
        Pause(delay->second, 1.0);
    if (faultAt(kFlashBadWords)) return fail(kFlashBadWords, "invalid input (fault set in the network file)");

    const fs::path paramPath = ParamPath(run, words[3]);
    run.out << "Reading parameters from " << PathText(paramPath) << std::endl;
    std::ifstream paramFile(paramPath, std::ios::binary);
    // On Linux a directory can be opened as a stream without an error, so the stream test alone
    // would let one through.
    if (faultAt(kFlashNoParams) || !paramFile || fs::is_directory(paramPath))
        return fail(kFlashNoParams, "parameter file not found: " + PathText(paramPath));
    std::ostringstream paramText;
    paramText << paramFile.rdbuf();
    const ParamResult parsed = ParseParamText(paramText.str());
    if (faultAt(kFlashBadParams)) return fail(kFlashBadParams, "cannot process parameters (fault set in the network file)");
    if (!parsed.params) return fail(kFlashBadParams, "cannot process parameters in " + PathText(paramPath) + ": " + parsed.error);
    const UpgradeParams& params = *parsed.params;

    run.out << "Building the firmware image for " << params.model << ", hardware " << words[2] << std::endl;
    Pause(2.0, speed);
    if (faultAt(kFlashImageFailed)) return fail(kFlashImageFailed, "image generation failed (fault set in the network file)");
    if (params.model != kKnownModel)
        return fail(kFlashImageFailed, "no firmware image for model \"" + params.model + "\"; this tool set builds " +
                                           std::string(kKnownModel));

    if (!target || !target->AnswersOn(words[0]) || target->faults.noAnswer)
        return fail(kFlashProgramFailed, "flash programming failed: " + words[1] + " does not answer on " + words[0]);
    run.out << "Erasing the flash of " << words[1] << std::endl;
    Pause(1.0, speed);
    for (int percent = 10; percent <= 100; percent += 10) {
        Pause(0.65, speed);
        // Prints 10% to 50%, then stops before the network is updated.
        if (faultAt(kFlashProgramFailed) && percent == 60)
            return fail(kFlashProgramFailed, "flash programming failed at 60% (fault set in the network file)");
        run.out << "Programming " << percent << "%" << std::endl;
    }
    Pause(0.5, speed);

    UpdateNetwork(run.NetworkDir(), [&](Network& latest) {
        // The earlier pointer belongs to the network loaded at the start. The target is looked up
        // again because the file may have changed during the pauses.
        Target* flashed = latest.Find(mac);
        if (!flashed) throw NetworkError(words[1] + " was removed from the network during the flash");
        flashed->version = params.firmware;
        flashed->devinf = WithHardware(*flashed, hardware);
    });
    run.out << "Verified. " << words[1] << " now runs " << params.firmware << std::endl;
    // Stage codes run downward from kFlashBadWords to kFlashProgramFailed; a fault outside that
    // range becomes the exit code of an otherwise successful flash.
    const bool stageFault = exitFault != faults.exit.end() && exitFault->second <= kFlashBadWords &&
                            exitFault->second >= kFlashProgramFailed;
    return exitFault != faults.exit.end() && !stageFault ? exitFault->second : 0;
}

}  // namespace quillex::sim

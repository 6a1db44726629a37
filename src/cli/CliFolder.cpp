/*
 * Turns the choice of a work folder into messages on the error stream and a go or no-go for the
 * command. One overload builds the request from the command line and the current directory; the
 * other makes the choice, reports it and returns it.
 */
#include "cli/CliFolder.h"

#include <filesystem>

#include "cli/TerminalText.h"
#include "core/DemoMark.h"
#include "core/PathText.h"

namespace quillex::cli {

std::optional<WorkFolderChoice> ChooseCliFolder(const std::string& folder, bool demo, std::ostream& err) {
  WorkRequest request;
  if (!folder.empty()) request.folder = PathFromText(folder);
  request.demo = demo;
  return ChooseCliFolder(request, SystemWorkPlaces(std::filesystem::current_path()), err);
}

std::optional<WorkFolderChoice> ChooseCliFolder(const WorkRequest& request, const WorkPlaces& places,
                                                std::ostream& err) {
  const WorkFolderChoice choice = ChooseWorkFolder(request, places);
  // Folder names are anyone's words: they reach the terminal only made safe.
  const auto say = [&err](const std::string& text) { err << "quillex-cli: " << TerminalSafe(text) << std::endl; };
  // Said before the usable test, so a refused choice still gives its reason; a problem alone does
  // not stop the command.
  if (!choice.problem.empty()) say(choice.problem);
  if (!choice.usable) return std::nullopt;
  if (!choice.untrusted.empty()) say("Warning: " + choice.untrusted);
  if (choice.madeWorkFolder) say(MadeWorkFolderNotice(choice));
  if (choice.demo) say(std::string(DemoConsoleText) + " (" + PathText(choice.folder) + ")");
  if (!choice.demoMismatch.empty()) say("Warning: Demo mismatch: " + choice.demoMismatch + ".");
  return choice;
}

}  // namespace quillex::cli

#include "cli/CliFolder.h"

#include <filesystem>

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
  if (!choice.problem.empty()) err << "quillex-cli: " << choice.problem << std::endl;
  if (!choice.usable) return std::nullopt;
  if (!choice.untrusted.empty()) err << "quillex-cli: Warning: " << choice.untrusted << std::endl;
  if (choice.madeWorkFolder) err << "quillex-cli: " << MadeWorkFolderNotice(choice) << std::endl;
  if (choice.demo) err << "quillex-cli: " << DemoConsoleText << " (" << PathText(choice.folder) << ")" << std::endl;
  return choice;
}

}  // namespace quillex::cli

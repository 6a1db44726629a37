#include "cli/CliSession.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "cli/CliWords.h"
#include "cli/ToolInputChoice.h"
#include "net/InterfaceList.h"
#include "net/InterfaceStatus.h"
#include "platform/adapter_table.h"
#include "platform/console.h"

namespace quillex::cli {

namespace {

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

Session::Session(SessionOptions options, const WorkFolderChoice& folder, std::ostream& out, std::ostream& err,
                 NetworkPort& network)
    : options_(std::move(options)),
      err_(err),
      console_(out, err, options_.json, options_.yes),
      ctx_(console_, folder.folder) {
  ctx_.network = &network;
  console_.SetDemo(folder.demo);
  console_.SetToolInput(ChooseToolInput(options_.noInput, options_.yes, platform::StandardInputIsTerminal()));
}

bool Session::ListInterfaces() {
  const auto items = FillInterfaceList(ctx_);
  if (!items) return false;
  items_ = *items;
  return true;
}

std::optional<int> Session::FindInterface(const std::string& wanted) const {
  if (AllDigits(wanted)) {
    const std::size_t number = wanted.size() > 3 ? 0 : std::stoul(wanted);
    if (number >= 1 && number <= items_.size()) return static_cast<int>(number - 1);
    return std::nullopt;
  }
  for (std::size_t row = 0; row < items_.size(); ++row) {
    const InterfaceEntry& entry = ctx_.Interfaces[row];
    const auto adapter = platform::AdapterNameFromNpfName(entry.DeviceName);
    if (entry.DeviceName == wanted || (adapter && *adapter == wanted) ||
        Lowered(entry.Description) == Lowered(wanted)) {
      return static_cast<int>(row);
    }
  }
  return std::nullopt;
}

std::variant<int, ExitStatus> Session::ReadyInterface() {
  if (!ListInterfaces()) return ExitNotReady;
  const auto row = FindInterface(options_.interfaceText);
  if (!row) {
    WriteUsageError(err_, "--interface: no interface '" + options_.interfaceText +
                              "' (give a number or a name that 'quillex-cli interfaces' lists)",
                    options_.json, ExitUsage);
    return ExitUsage;
  }
  const InterfaceStatus status = ShowInterfaceStatus(ctx_, *row);
  if (!status.ready) {
    const std::string why = status.panel ? status.panel->caption : " no adapter stands for it";
    console_.ReportError("Error", "Interface " + InterfaceText(*row) + " is not ready:" + why);
    return ExitNotReady;
  }
  return *row;
}

std::string Session::InterfaceText(int row) const {
  return ctx_.Interfaces[static_cast<std::size_t>(row)].Description;
}

}  // namespace quillex::cli

// The context one command of quillex-cli runs in: the utility's folder, the console
// and the interface list, with the interface that --interface names.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "cli/Cli.h"
#include "cli/ConsoleUi.h"
#include "core/AppContext.h"
#include "workfolder/WorkFolder.h"

namespace quillex::cli {

// What of the command line the session itself needs.
struct SessionOptions {
  std::string interfaceText;  // --interface
  bool json = false;
  bool yes = false;
  bool noInput = false;
};

class Session {
 public:
  Session(SessionOptions options, const WorkFolderChoice& folder, std::ostream& out, std::ostream& err,
          NetworkPort& network);

  ConsoleUi& console() { return console_; }
  AppContext& ctx() { return ctx_; }

  // Lists the interfaces; false (after the box) when they cannot be listed.
  bool ListInterfaces();
  const std::vector<std::string>& items() const { return items_; }

  // The row --interface names: its number in the list, or the interface's name (the
  // capture name, the adapter name within it, or the text the list shows).
  std::optional<int> FindInterface(const std::string& wanted) const;

  // The interface of --interface, listed and ready; otherwise the exit status to end
  // with, after saying why.
  std::variant<int, ExitStatus> ReadyInterface();

  std::string InterfaceText(int row) const;

 private:
  SessionOptions options_;
  std::ostream& err_;
  ConsoleUi console_;
  AppContext ctx_;
  std::vector<std::string> items_;
};

}  // namespace quillex::cli

// --self-check: what the window would start with (StartFolder's report) and whether the
// work folder holds the tool set, printed on standard output without showing a window.
// Meant for machines without a display too: the program then runs on Qt's offscreen
// platform, chosen before the application object exists.
#pragma once

#include <iosfwd>

namespace quillex {

class TMainForm;
struct StartFolder;

// True when the arguments ask for --self-check and neither QT_QPA_PLATFORM nor -platform
// names a platform: the caller then chooses the offscreen one.
bool SelfCheckWantsOffscreen(int argc, const char* const* argv);

// Prints the report; 0 when Kernel and every tool the commands need are there, 1 after
// naming what is missing.
int RunSelfCheck(TMainForm& window, const StartFolder& start, std::ostream& out);

}  // namespace quillex

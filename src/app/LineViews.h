// Where the line survey and line monitor views are opened: two actions with keyboard
// shortcuts (Ctrl+Shift+S and Ctrl+Shift+M) in the Diagnostic log pane's right-click menu,
// calling the main window's openLineSurvey() and openLineMonitor().
#pragma once

namespace quillex {

class TMainForm;
class LineSurveyView;
class LineMonitorView;

void InstallLineViews(TMainForm& main);

// The view, made on first use, shown and raised.
LineSurveyView& ShowLineSurvey(TMainForm& main);
LineMonitorView& ShowLineMonitor(TMainForm& main);

}  // namespace quillex

// What assistive technology (a screen reader, through the platform's accessibility layer)
// learns of the window: a name and, where the caption does not say it, a description for
// every control, set in one place per form; the status panels' state in words, so their
// colour is never the only sign; and announcements of what changes (a command's start and
// end, the tool that runs, an interface's readiness, a box), made only while an assistive
// client listens, so a window nobody reads pays nothing for them.
//
// Controls are found by object name; one that a build does not have is skipped.
#pragma once

#include <QString>

#include "net/InterfaceStatus.h"

class QLabel;
class QMessageBox;
class QWidget;

namespace quillex {

// Names the main window's controls, both tabs and the status bar, gives the status bar's
// controls their keys, and starts the window's announcements. Called once the window's
// controls exist; dialogs the window opens later are named as they are first shown.
void SetUpMainFormAccessibility(QWidget* window);

// The remote-target selection dialog.
void NameDiagSelForm(QWidget* dialog);

// The tool output view.
void NameToolOutputView(QWidget* view);

// A message box: its text as its description, so a reader announcing the box reads it.
void NameMessageBox(QMessageBox* box);

// The accessible interfaces of the status line's running-tool text and progress bar.
// Installed before those controls are made; installing again changes nothing.
void InstallAccessibleFactory();

// A status panel's state in words: "fixed IP 192.0.2.2, ready", "dynamic IP, not ready:
// waiting for a DHCP address", "fixed IP, not ready: no address".
QString StatusPanelWords(const PanelText& text);

// Gives a status panel its words as description; a change of readiness is announced.
void DescribeStatusPanel(QLabel* panel, const PanelText& text);

// A command of the window starts or ends (announced by the command's name).
void AnnounceCommandStart(QWidget* window);
void AnnounceCommandEnd(QWidget* window);

// Shows a reader the progress at most this often; the bar itself moves each second.
inline constexpr int ProgressAnnounceMs = 3000;

}  // namespace quillex

// The log panes' context menu: the edit control's own entries, then "Copy All",
// "Save Log As…" and "Show Tool Output". The panes themselves are unchanged: the menu
// only reads their text.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class QMenu;
class QPlainTextEdit;
class QWidget;

namespace quillex {

// Where a saved log goes unless the person picks another place:
// <appDir>/Reports/quillex-<tab>-<yyyyMMdd>-<HHmmss>.log
QString DefaultReportPath(const QString& appDir, const QString& tab, const QDateTime& when);

// The lines a saved log starts with, tying it to its job: the program and its version,
// the work folder, the tab's interface and the time of saving, then an empty line.
QString SavedLogHeader(const QString& appDir, const QString& interfaceText, const QDateTime& when);

// Writes `text` whole to `path` (UTF-8, the platform's line ends); on failure nothing
// of an earlier file there is lost and the reason is returned.
std::optional<QString> SaveText(const QString& path, const QString& text);

// Asks where to save `text` (the Reports folder is made if missing and offered first),
// saves it, and shows a box when that fails.
void SaveTextWithDialog(QWidget* parent, const QString& text, const QString& tab, const QString& appDir);

// The tab's interface as its list shows it, asked for when a log is saved.
using InterfaceTextSource = std::function<QString()>;

// The menu for `pane`; the caller shows and deletes it. `showToolOutput` opens the view.
// Save Log As… writes SavedLogHeader, then the pane's text.
QMenu* BuildLogPaneMenu(QPlainTextEdit* pane, const QString& tab, const QString& appDir,
                        const std::function<void()>& showToolOutput, const InterfaceTextSource& interfaceText = {});

// Gives `pane` that menu on a right click.
void InstallLogPaneMenu(QPlainTextEdit* pane, const QString& tab, const QString& appDir,
                        const std::function<void()>& showToolOutput, const InterfaceTextSource& interfaceText = {});

}  // namespace quillex

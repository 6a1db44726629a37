/*
 * Gives a log pane its right-click menu and saves the pane's text to a file. A right click builds
 * a fresh menu; its save entry puts a header before the pane's text and passes both to
 * SaveTextWithDialog, which asks for a path and leaves the writing to SaveText. Errors travel back
 * as text and are shown only in the dialog step.
 */
#include "app/LogPaneMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>

#include "core/BuildInfo.h"

namespace quillex {

// The time goes down to seconds, so a save at 14:07:09 ends in "-140709.log" and two logs saved
// within the same second are offered the same name.
QString DefaultReportPath(const QString& appDir, const QString& tab, const QDateTime& when) {
  return QDir(appDir).filePath(QStringLiteral("Reports/quillex-%1-%2.log")
                                   .arg(tab, when.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

QString SavedLogHeader(const QString& appDir, const QString& interfaceText, const QDateTime& when) {
  const std::string_view version = ProgramVersion;
  const std::string_view title = ProgramTitle;
  // A local time in ISO format carries no offset. Converting it to its own fixed offset keeps the
  // clock time and adds one, such as +02:00, so the moment stays clear on a machine in another
  // zone.
  return QStringLiteral("%1 %2\nFolder: %3\nInterface: %4\nSaved: %5\n\n")
      .arg(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
           QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size())),
           QDir::toNativeSeparators(appDir), interfaceText.isEmpty() ? QObject::tr("(none)") : interfaceText,
           when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate));
}

std::optional<QString> SaveText(const QString& path, const QString& text) {
  // Written beside the target and renamed into place, so a full disk leaves any earlier
  // file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return file.errorString();
  const QByteArray bytes = text.toUtf8();
  // A short write counts as a failure. The reason is fetched before cancelWriting, so that it
  // describes the write itself.
  if (file.write(bytes) != bytes.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  // Only commit replaces the target, and an error held back by buffering may first appear here, so
  // its result decides whether the save succeeded.
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

void SaveTextWithDialog(QWidget* parent, const QString& text, const QString& tab, const QString& appDir) {
  const QString suggested = DefaultReportPath(appDir, tab, QDateTime::currentDateTime());
  // A folder that cannot be made only means the dialog opens elsewhere.
  QDir().mkpath(QFileInfo(suggested).absolutePath());
  const QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save Log As"), suggested,
                                                    QObject::tr("Log files (*.log);;All files (*)"));
  // An empty path means the dialog was cancelled, which is not an error.
  if (path.isEmpty()) return;
  if (const auto error = SaveText(path, text)) {
    QMessageBox box(QMessageBox::Critical, QObject::tr("Error"),
                    QObject::tr("Can't save the log to %1: %2").arg(QDir::toNativeSeparators(path), *error),
                    QMessageBox::Ok, parent);
    // Plain text keeps a path or reason containing "<" or "&" from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}

QMenu* BuildLogPaneMenu(QPlainTextEdit* pane, const QString& tab, const QString& appDir,
                        const std::function<void()>& showToolOutput, const InterfaceTextSource& interfaceText) {
  QMenu* menu = pane->createStandardContextMenu();
  menu->addSeparator();
  QAction* copyAll = menu->addAction(QObject::tr("Copy All"));
  QAction* save = menu->addAction(QObject::tr("Save Log As\u2026"));
  QAction* show = menu->addAction(QObject::tr("Show Tool Output"));
  copyAll->setObjectName(QStringLiteral("LogCopyAll"));
  save->setObjectName(QStringLiteral("LogSaveAs"));
  show->setObjectName(QStringLiteral("LogShowToolOutput"));
  // What the window adds to a pane (the Upgrade log's Fleet…) follows.
  for (QAction* added : pane->actions()) menu->addAction(added);
  QObject::connect(copyAll, &QAction::triggered, pane,
                   [pane] { QApplication::clipboard()->setText(pane->toPlainText()); });
  QObject::connect(save, &QAction::triggered, pane, [pane, tab, appDir, interfaceText] {
    // Interface, time and pane text are read when the entry is chosen, not when the menu opens.
    // The interface source may be an empty function, which must not be called; the header then
    // shows "(none)".
    const QString header =
        SavedLogHeader(appDir, interfaceText ? interfaceText() : QString(), QDateTime::currentDateTime());
    SaveTextWithDialog(pane->window(), header + pane->toPlainText(), tab, appDir);
  });
  QObject::connect(show, &QAction::triggered, pane, [showToolOutput] { showToolOutput(); });
  return menu;
}

void InstallLogPaneMenu(QPlainTextEdit* pane, const QString& tab, const QString& appDir,
                        const std::function<void()>& showToolOutput, const InterfaceTextSource& interfaceText) {
  pane->setContextMenuPolicy(Qt::CustomContextMenu);
  // Capturing by value copies the strings and functions behind the reference parameters, which may
  // be gone by the time of a click.
  QObject::connect(pane, &QWidget::customContextMenuRequested, pane, [=](const QPoint& pos) {
    QMenu* menu = BuildLogPaneMenu(pane, tab, appDir, showToolOutput, interfaceText);
    // popup returns at once, so the menu must delete itself on closing. Actions taken from the
    // pane still belong to their own parents and survive it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(pane->viewport()->mapToGlobal(pos));
  });
}

}  // namespace quillex

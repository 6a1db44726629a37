/*
 * Puts the survey and monitor views within reach of the main window and opens them. A triggered
 * action calls the window's slot, which runs ShowLineSurvey or ShowLineMonitor under the window's
 * guard, and both end in the same find-or-create template.
 */
#include "app/LineViews.h"

#include <QAction>
#include <QKeySequence>
#include <QPlainTextEdit>

#include "app/LineMonitorView.h"
#include "app/LineSurveyView.h"
#include "app/MainForm.h"
#include "app/StatusArea.h"
#include "ui_MainForm.h"

namespace quillex {

namespace {

// The window's child objects serve as the registry, so no pointer is kept here. This relies on
// View's constructor making itself a child of main under exactly this name; otherwise each call
// would build another view.
template <typename View>
View& ShowView(TMainForm& main, const char* name) {
  auto* view = main.findChild<View*>(QLatin1String(name));
  if (view == nullptr) view = new View(main);
  view->show();
  view->raise();
  view->activateWindow();
  return *view;
}

}  // namespace

LineSurveyView& ShowLineSurvey(TMainForm& main) { return ShowView<LineSurveyView>(main, "LineSurveyView"); }

LineMonitorView& ShowLineMonitor(TMainForm& main) { return ShowView<LineMonitorView>(main, "LineMonitorView"); }

// TMainForm's constructor calls this before it creates its AppContext, so only the form and status
// area may be used here. Work that needs the context belongs in the slots, which run later.
void InstallLineViews(TMainForm& main) {
  QPlainTextEdit* pane = main.Form().DiagLogMemo;
  // One action each, in the Views menu and in the Diagnostic log pane's menu alike, so
  // the key has one owner.
  const auto add = [&](const QString& text, const char* object, QKeyCombination key, const QString& tip,
                       void (TMainForm::*slot)()) {
    QAction* action = nullptr;
    if (StatusArea* area = main.Status()) {
      action = area->Views()->AddView(QLatin1String(object), text, QKeySequence(key), tip, [&main, slot] { (main.*slot)(); });
    } else {
      action = new QAction(text, pane);
      action->setObjectName(QLatin1String(object));
      action->setShortcut(QKeySequence(key));
      action->setShortcutContext(Qt::WindowShortcut);
      action->setToolTip(tip);
      QObject::connect(action, &QAction::triggered, &main, slot);
    }
    // BuildLogPaneMenu copies the pane's actions into the context menu, so this call is what makes
    // the entry appear there.
    pane->addAction(action);
  };
  add(QObject::tr("Line Survey\u2026"), "LineSurveyAction", Qt::CTRL | Qt::SHIFT | Qt::Key_S,
      QObject::tr("Line survey: diagnose every station the A target sees, one by one"), &TMainForm::openLineSurvey);
  add(QObject::tr("Line Monitor\u2026"), "LineMonitorAction", Qt::CTRL | Qt::SHIFT | Qt::Key_M,
      QObject::tr("Line monitor: diagnose the A and B targets again and again, with a chart over time"),
      &TMainForm::openLineMonitor);
}

}  // namespace quillex

void quillex::TMainForm::openLineSurvey() {
  guard_.Run("openLineSurvey", [this] { ShowLineSurvey(*this); });
}

void quillex::TMainForm::openLineMonitor() {
  guard_.Run("openLineMonitor", [this] { ShowLineMonitor(*this); });
}

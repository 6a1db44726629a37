#include "app/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTextEdit>
#include <utility>

#include "app/ToolStatus.h"

namespace quillex {

namespace {

struct Naming {
  QString object;
  QString name;         // empty: the caption already says it
  QString description;  // empty: the hint (tooltip), if any, serves
};

void Apply(QWidget* root, const Naming& naming) {
  auto* widget = root->findChild<QWidget*>(naming.object);
  if (widget == nullptr) return;  // not in this build
  if (!naming.name.isEmpty()) widget->setAccessibleName(naming.name);
  if (!naming.description.isEmpty()) widget->setAccessibleDescription(naming.description);
}

// Alt+letter on a button whose caption carries no mnemonic, so the caption stays as it
// is; readers tell the key from the button's key binding.
void GiveKey(QWidget* root, const char* object, QKeyCombination key) {
  auto* button = root->findChild<QAbstractButton*>(QLatin1String(object));
  if (button != nullptr && button->shortcut().isEmpty()) button->setShortcut(QKeySequence(key));
}

void NameMacGroup(QWidget* window, QChar group, const QString& target, const QString& stepTarget) {
  for (int byte = 1; byte <= 6; ++byte) {
    const QString edit = QStringLiteral("%1mac%2").arg(group).arg(byte);
    Apply(window, {edit, QObject::tr("%1, byte %2 of 6").arg(target).arg(byte),
                   QObject::tr("Two hexadecimal digits")});
  }
  for (int byte = 4; byte <= 6; ++byte) {
    const QString edit = QStringLiteral("%1mac%2").arg(group).arg(byte);
    Apply(window, {edit + QStringLiteral("Inc"), QObject::tr("Increase %1 byte %2").arg(stepTarget).arg(byte), {}});
    Apply(window, {edit + QStringLiteral("Dec"), QObject::tr("Decrease %1 byte %2").arg(stepTarget).arg(byte), {}});
  }
}

// The status line's running-tool text is painted by hand: to readers it is the window's
// status, named by the latest announcement. (As a static text it would have the status
// bar laid out again on each new tool line.)
class RunningTextAccessible : public QAccessibleWidget {
 public:
  explicit RunningTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StatusBar) {}
};

// The tool's progress bar steps once a second, as a busy indicator too. A reader is shown
// the percentage at most every ProgressAnnounceMs (a new run's start and the end at once),
// and a busy indicator as a bar without a known end rather than as a moving value.
class ToolProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ToolProgressAccessible(QProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value && Waiting()) return QObject::tr("waiting for your answer");
    if (type == QAccessible::Value) return Busy() ? QObject::tr("busy") : QStringLiteral("%1%").arg(Shown());
    return QAccessibleWidget::text(type);
  }

  QVariant currentValue() const override { return Busy() ? 0 : Shown(); }
  void setCurrentValue(const QVariant&) override {}  // shows, never sets
  QVariant maximumValue() const override { return Busy() ? 0 : Bar()->maximum(); }
  QVariant minimumValue() const override { return Bar()->minimum(); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  QProgressBar* Bar() const { return static_cast<QProgressBar*>(widget()); }

  bool Busy() const {
    const auto* status = qobject_cast<const ToolStatus*>(Bar()->parentWidget());
    return status != nullptr && (status->Busy() || status->PromptWaiting());
  }

  bool Waiting() const {
    const auto* status = qobject_cast<const ToolStatus*>(Bar()->parentWidget());
    return status != nullptr && status->PromptWaiting();
  }

  int Shown() const {
    const int now = Bar()->value();
    if (now != shown_ && (shown_ < 0 || now < shown_ || now == Bar()->maximum() || !since_.isValid() ||
                          since_.elapsed() >= ProgressAnnounceMs)) {
      shown_ = now;
      since_.start();
    }
    return shown_;
  }

  mutable int shown_ = -1;
  mutable QElapsedTimer since_;
};

// Controls other parts of the program may make only when needed (the Answer control when a
// tool asks, the Fleet view when opened): named whenever they are first shown, and at
// start-up when they exist by then.
void NameLateControl(QWidget* widget) {
  const QString& object = widget->objectName();
  if (object == QLatin1String("AnswerToolBtn")) {
    widget->setAccessibleName(QObject::tr("Answer the running tool"));
    widget->setAccessibleDescription(QObject::tr("Types an answer to the running tool's question (Alt+A)"));
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && button->shortcut().isEmpty()) {
      button->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    }
  } else if (object == QLatin1String("FleetView")) {
    if (widget->windowTitle().isEmpty()) widget->setAccessibleName(QObject::tr("Fleet view"));
    widget->setAccessibleDescription(QObject::tr("Downloads to many targets at once, one row per target"));
  }
}

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  const QString& name = object->objectName();
  if (className == QLatin1String("QProgressBar") && name == QLatin1String("ToolProgress")) {
    return new ToolProgressAccessible(static_cast<QProgressBar*>(object));
  }
  if (className == QLatin1String("quillex::ToolRunningText")) return new RunningTextAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

// What a command button's command is called when it is announced.
struct CommandName {
  const char* button;
  QString name;
};

// Announces through the status line's running-tool text: its accessible name becomes the
// latest news, and the name change is the event readers follow. Nothing is done unless an
// assistive client is active. It also names the dialogs and boxes the window opens later,
// as they are first shown.
class Announcer : public QObject {
 public:
  explicit Announcer(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("AccessibilityAnnouncer"));
    live_ = window->findChild<QWidget*>(QStringLiteral("ToolRunning"));
    const CommandName commands[] = {
        {"DownloadBtn", QObject::tr("Download")},
        {"VersionBtn", QObject::tr("Get Version")},
        {"UpgradeMacQueryBtn", QObject::tr("Target MAC query")},
        {"DiagBtn", QObject::tr("Diagnose")},
        {"DiagMacQueryBtn", QObject::tr("A and B target MAC query")},
    };
    for (const CommandName& command : commands) {
      if (auto* button = window->findChild<QAbstractButton*>(QLatin1String(command.button))) {
        // Pressed comes before the command runs (clicked runs it, and returns at its end).
        connect(button, &QAbstractButton::pressed, this, [this, name = command.name] { pressed_ = name; });
      }
    }
    if (auto* running = qobject_cast<ToolRunningText*>(live_)) {
      connect(running, &ToolRunningText::TextChanged, this, [this](const QString& text) { ToolText(text); });
    }
    qApp->installEventFilter(this);
  }

  void Say(const QString& text) {
    if (!QAccessible::isActive() || live_ == nullptr) return;
    live_->setAccessibleName(text);
  }

  void CommandStarted() {
    command_ = pressed_.isEmpty() ? QObject::tr("Command") : pressed_;
    pressed_.clear();
    Say(QObject::tr("%1 started").arg(command_));
  }

  void CommandEnded() { Say(QObject::tr("%1 finished").arg(command_)); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Polish && type != QEvent::Show) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::Polish) NameLateControl(widget);
    if (!widget->isWindow() || widget == window_) return false;
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (type == QEvent::Polish) {
      if (box != nullptr) NameMessageBox(box);
    } else if (box != nullptr && OwnedByWindow(box)) {
      Say(box->windowTitle() + QStringLiteral(": ") + box->text());
    }
    return false;
  }

 private:
  // A box of this window, or of a dialog the window opened.
  bool OwnedByWindow(const QWidget* box) const {
    for (const QWidget* owner = box->parentWidget(); owner != nullptr; owner = owner->window()->parentWidget()) {
      if (owner->window() == window_) return true;
    }
    return false;
  }

  void ToolText(const QString& text) {
    if (!QAccessible::isActive()) return;
    // "Running <tool>… N s": the tool is news, the seconds are not.
    const QString tool = text.section(QChar(u'\u2026'), 0, 0);
    if (tool == tool_) return;
    tool_ = tool;
    if (!tool.isEmpty()) Say(tool + QChar(u'\u2026'));
  }

  QWidget* window_;
  QPointer<QWidget> live_;
  QString pressed_;
  QString command_;
  QString tool_;
};

Announcer* FindAnnouncer(QWidget* window) {
  return window == nullptr ? nullptr
                           : window->findChild<Announcer*>(QStringLiteral("AccessibilityAnnouncer"),
                                                           Qt::FindDirectChildrenOnly);
}

}  // namespace

void InstallAccessibleFactory() { QAccessible::installFactory(AccessibleFactory); }

void SetUpMainFormAccessibility(QWidget* window) {
  const Naming namings[] = {
      {"PageControl1", QObject::tr("Upgrade and Diagnostic tabs"), {}},
      // Upgrade tab
      {"IFSelectUpgrade", QObject::tr("Interface"), QObject::tr("The PC interface wired to the target")},
      {"IFStatusUpgrade", QObject::tr("Interface status"), {}},
      {"UpgradeStatusMemo", QObject::tr("DHCP notice"), {}},
      {"UpgradeMacQueryBtn", QObject::tr("Query the target's MAC address"), {}},
      {"UpgradeLogMemo", QObject::tr("Upgrade log"), {}},
      {"ExitBtn", {}, QObject::tr("Close the program")},
      // Diagnostic tab
      {"IFSelectDiag", QObject::tr("PC interface"), QObject::tr("The PC interface wired to the A target")},
      {"IFStatusDiag", QObject::tr("Interface status"), {}},
      {"MemoDiag", QObject::tr("DHCP notice"), {}},
      {"DiagMacQueryBtn", QObject::tr("Query the MAC addresses of the A and B targets"), {}},
      {"DiagLogMemo", QObject::tr("Diagnostic log"), {}},
      {"DiagPEEdit", QObject::tr("Diagnostic PE setting"), {}},
      {"SNREdit", QObject::tr("Signal to noise ratio (SNR)"),
       QObject::tr("Signal to Noise Ratio, in decibels (dB); 20 dB or more is a good line, below 12 dB a poor one")},
      {"PEREdit", QObject::tr("Packet error rate (PER)"),
       QObject::tr("Packet Error Rate: the share of test packets lost, from 0 to 1 (0.02 is 2 %)")},
      {"PEEdit", QObject::tr("Payload encoding (PE)"),
       QObject::tr("Tx Payload Encoding: baud rate, bits per baud and spectral mask, as the target reports them")},
      {"Button14", {}, QObject::tr("Close the program")},
      // Status bar
      {"ToolRunning", QObject::tr("No tool running"), QObject::tr("The running tool and what the window is doing")},
      {"ToolLine", QObject::tr("Latest tool output"), {}},  // its description is the line itself
      {"ToolProgress", QObject::tr("Tool progress"), QObject::tr("How far the running tool is")},
      {"StopToolBtn", {}, QObject::tr("Stops the running tool, after a question (Alt+S)")},
      {"ToolOutputBtn", {}, QObject::tr("Shows every tool run's command line and output (Alt+O)")},
      {"ExitNotice", {}, QObject::tr("The program closes once the running command ends")},
  };
  for (const Naming& naming : namings) Apply(window, naming);
  NameMacGroup(window, u'A', QObject::tr("Target MAC"), QObject::tr("MAC"));
  NameMacGroup(window, u'L', QObject::tr("Target A MAC"), QObject::tr("target A MAC"));
  NameMacGroup(window, u'R', QObject::tr("Target B MAC"), QObject::tr("target B MAC"));
  // An interface box reads as its current item; its label tells readers what it is (the
  // label's caption has no mnemonic, so being its buddy changes nothing on screen).
  for (const auto& [label, select] : {std::pair{"Label2", "IFSelectUpgrade"}, std::pair{"Label7", "IFSelectDiag"}}) {
    auto* combo = window->findChild<QComboBox*>(QLatin1String(select));
    if (combo == nullptr) continue;
    combo->view()->setAccessibleName(QObject::tr("Interfaces"));  // the list it drops down
    if (auto* caption = window->findChild<QLabel*>(QLatin1String(label))) caption->setBuddy(combo);
  }
  // Tab leaves a log pane, as it leaves every other control: otherwise it types a tab
  // character there, and the controls after a pane can never be reached by keyboard.
  for (auto* pane : {window->findChild<QPlainTextEdit*>(QStringLiteral("UpgradeLogMemo")),
                     window->findChild<QPlainTextEdit*>(QStringLiteral("DiagLogMemo"))}) {
    if (pane != nullptr) pane->setTabChangesFocus(true);
  }
  // The status panels found at start-up without an interface say so.
  for (auto* panel : {window->findChild<QLabel*>(QStringLiteral("IFStatusUpgrade")),
                      window->findChild<QLabel*>(QStringLiteral("IFStatusDiag"))}) {
    if (panel != nullptr && panel->accessibleDescription().isEmpty()) {
      panel->setAccessibleDescription(QObject::tr("no interface"));
    }
  }
  GiveKey(window, "StopToolBtn", Qt::ALT | Qt::Key_S);
  GiveKey(window, "ToolOutputBtn", Qt::ALT | Qt::Key_O);
  for (const char* late : {"AnswerToolBtn", "FleetView"}) {
    if (auto* widget = window->findChild<QWidget*>(QLatin1String(late))) NameLateControl(widget);
  }
  if (FindAnnouncer(window) == nullptr) new Announcer(window);
}

void NameDiagSelForm(QWidget* dialog) {
  Apply(dialog, {"RSelScroll", QObject::tr("B target candidates"), QObject::tr("Pick the remote target, then OK")});
  Apply(dialog, {"OkBtn", {}, QObject::tr("Takes the selected B target")});
}

void NameToolOutputView(QWidget* view) {
  Apply(view, {"ToolRunList", QObject::tr("Tool runs"), QObject::tr("Every tool run since start-up, newest first")});
  Apply(view, {"ToolRunText", QObject::tr("Output of the selected run"), {}});
  Apply(view, {"ToolOutputCopyAll", {}, QObject::tr("Copies every run's text")});
  Apply(view, {"ToolOutputSave", {}, QObject::tr("Saves every run's text to a file")});
}

void NameMessageBox(QMessageBox* box) {
  if (box->accessibleDescription().isEmpty()) box->setAccessibleDescription(box->text());
  // The explanation pane of a box with details.
  for (QTextEdit* details : box->findChildren<QTextEdit*>()) {
    if (details->accessibleName().isEmpty()) details->setAccessibleName(QObject::tr("Explanation"));
  }
}

QString StatusPanelWords(const PanelText& text) {
  const QString caption = QString::fromStdString(text.caption).trimmed();
  const bool dynamic = caption.startsWith(QLatin1String("<dynamic IP>"));
  const QString kind = dynamic ? QObject::tr("dynamic IP") : QObject::tr("fixed IP");
  if (text.colour == PanelColour::Aqua) {
    return QObject::tr("%1 %2, ready").arg(kind, caption.section(QLatin1Char(':'), 1).trimmed());
  }
  return dynamic ? QObject::tr("%1, not ready: waiting for a DHCP address").arg(kind)
                 : QObject::tr("%1, not ready: no address").arg(kind);
}

void DescribeStatusPanel(QLabel* panel, const PanelText& text) {
  const QString words = StatusPanelWords(text);
  const QString before = panel->accessibleDescription();
  if (before == words) return;  // the status timer's tick, every second: mostly no change
  panel->setAccessibleDescription(words);
  const QString readySuffix = QStringLiteral(", ready");
  if (before.isEmpty() || before.endsWith(readySuffix) == words.endsWith(readySuffix)) return;
  if (Announcer* announcer = FindAnnouncer(panel->window())) {
    const bool upgrade = panel->objectName() == QLatin1String("IFStatusUpgrade");
    announcer->Say((upgrade ? QObject::tr("Upgrade interface: ") : QObject::tr("Diagnostic interface: ")) + words);
  }
}

void AnnounceCommandStart(QWidget* window) {
  if (Announcer* announcer = FindAnnouncer(window)) announcer->CommandStarted();
}

void AnnounceCommandEnd(QWidget* window) {
  if (Announcer* announcer = FindAnnouncer(window)) announcer->CommandEnded();
}

}  // namespace quillex

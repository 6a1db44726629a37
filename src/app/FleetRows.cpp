// The Fleet view's rows: how a target's end is marked, its details, and what the last
// run leaves for a retry and for Tool Output.
#include <QCheckBox>
#include <QProgressBar>
#include <QTableWidget>

#include "app/FleetDetailsView.h"
#include "app/FleetView.h"
#include "fleet/FleetDetails.h"

namespace quillex {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Writes a target's end into its table row. A target that was not run keeps its version and
// seconds cells as they are, since it has nothing to put there.
void FleetView::MarkRow(int row, const FleetTargetResult& result) {
  auto* bar = qobject_cast<QProgressBar*>(table_->cellWidget(row, ProgressColumn));
  const QString word = Text(FleetStateWord(result));
  QString step;
  if (result.state == FleetState::NotRun) {
    step = tr("Not started");
  } else {
    const QString before = Text(result.versionBefore);
    const QString after = Text(result.versionAfter);
    table_->item(row, BeforeColumn)->setText(before);
    table_->item(row, BeforeColumn)->setToolTip(before);
    table_->item(row, AfterColumn)->setText(after);
    table_->item(row, AfterColumn)->setToolTip(after);
    table_->item(row, SecondsColumn)->setText(QString::number(result.seconds, 'f', 1));
    // A success's closing box repeats the version; a failure's line says why.
    step = result.verdict == Verdict::Ok ? tr("Done") : Text(result.decidedBy);
    // A target that failed or was stopped keeps the percentage it had reached; the bar is filled
    // for a success alone.
    if (result.verdict == Verdict::Ok && bar != nullptr) bar->setValue(100);
  }
  table_->item(row, StepColumn)->setText(step);
  table_->item(row, StepColumn)->setToolTip(step);
  QTableWidgetItem* verdict = table_->item(row, VerdictColumn);
  verdict->setText(word);
  verdict->setToolTip(result.decidedBy.empty() ? word : Text(result.decidedBy));
  // Marked by colour and by word, and said to a screen reader with the row's target.
  QColor colour;
  // Success needs both the finished state and the Ok verdict; it alone gets no fill, no bold and
  // no reason in the spoken text.
  const bool ok = result.state == FleetState::Done && result.verdict == Verdict::Ok;
  if (result.state == FleetState::NotRun) {
    colour = QColor(224, 224, 224);
  } else if (result.verdict == Verdict::Failed) {
    colour = QColor(255, 205, 210);
  } else if (result.verdict == Verdict::Stopped || result.verdict == Verdict::Refused) {
    colour = QColor(255, 236, 179);
  }
  QFont font = verdict->font();
  font.setBold(!ok);
  verdict->setFont(font);
  for (int column = 0; column < table_->columnCount(); ++column) {
    if (QTableWidgetItem* item = table_->item(row, column)) {
      item->setBackground(ok ? QBrush() : QBrush(colour));
      // The fills are light, so black text stays legible where the palette's own text colour is
      // light.
      if (!ok) item->setForeground(QBrush(Qt::black));
    }
  }
  // Reads as "02-A7-3C-00-00-00, word: deciding line", or stops after the word for a success or an
  // empty deciding line.
  const QString spoken = Text(MacHyphenText(result.mac)) + QStringLiteral(", ") + word +
                         (ok || result.decidedBy.empty() ? QString() : QStringLiteral(": ") + Text(result.decidedBy));
  table_->item(row, TargetColumn)->setData(Qt::AccessibleTextRole, spoken);
  verdict->setData(Qt::AccessibleTextRole, spoken);
}

void FleetView::OpenDetails(int row) {
  // Table rows and the run's targets share their index. The lower bound is tested before the cast,
  // which would turn -1 into a huge number.
  if (!run_ || row < 0 || static_cast<std::size_t>(row) >= run_->Targets().size()) return;
  auto* details = new FleetDetailsView(run_->Result(static_cast<std::size_t>(row)), this);
  details->setAttribute(Qt::WA_DeleteOnClose);
  details->show();
}

std::vector<std::pair<std::string, std::vector<ToolRunRecord>>> FleetView::ToolRunsByTarget() const {
  std::vector<std::pair<std::string, std::vector<ToolRunRecord>>> groups;
  if (!run_) return groups;
  for (FleetTargetResult& result : run_->Results()) {
    // Targets without tool runs get no group.
    if (!result.toolRuns.empty()) groups.emplace_back(MacHyphenText(result.mac), std::move(result.toolRuns));
  }
  return groups;
}

std::vector<std::pair<std::string, std::vector<ToolRunRecord>>> FleetToolRuns(const QWidget* main) {
  if (main == nullptr) return {};
  // The view is made when it is first opened, so a window whose Fleet view was not opened yet
  // yields an empty list.
  const auto* view = main->findChild<FleetView*>(QStringLiteral("FleetView"));
  return view != nullptr ? view->ToolRunsByTarget() : decltype(FleetToolRuns(main)){};
}

std::vector<Mac> FleetView::TargetsToRunAgain() const {
  std::vector<Mac> targets;
  if (!run_) return targets;
  for (const FleetTargetResult& result : run_->Results()) {
    if (result.state != FleetState::Done) continue;
    // A refused target would be refused again with the box unticked, so it counts only while goOn_
    // is ticked. Targets not run or still waiting are left out by the state test above.
    if (result.verdict == Verdict::Failed || result.verdict == Verdict::Stopped ||
        (result.verdict == Verdict::Refused && goOn_->isChecked()))
      targets.push_back(result.mac);
  }
  return targets;
}

}  // namespace quillex

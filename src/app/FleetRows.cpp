// The Fleet view's rows: how a target's end is marked, its details, and what the last
// run leaves for a retry and for Tool Output.
#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <array>

#include "app/FleetDetailsView.h"
#include "app/FleetView.h"
#include "fleet/FleetDetails.h"

namespace quillex {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// As a progress bar words its value ("45%").
QString PercentText(int percent, const QLocale& locale) { return locale.toString(percent) + QLatin1Char('%'); }

// The Progress column's bar, drawn in its cell as a progress bar draws itself. A bar
// widget in each cell repainted itself, and the cells beneath it, the moment its value
// changed: sixteen flashes cost sixteen repaints a tick. A cell's new value only marks
// the cell, and one repaint a tick draws every cell that changed. The style's bar (its
// gradients, its frame, its text) is drawn once for each value and size and then copied:
// targets flashed together stand at the same percentage.
class ProgressDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant value = index.data(FleetView::ProgressRole);
    if (!value.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, option.widget);
    const int percent = std::clamp(value.toInt(), 0, 100);
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    const Key key{option.rect.size(), ratio, option.palette.cacheKey(), option.locale.name(), style, enabled};
    if (!(key == key_)) {
      key_ = key;
      bars_.fill(QPixmap());
    }
    QPixmap& bar = bars_[percent];
    if (bar.isNull()) bar = Draw(style, option, percent, ratio, enabled);
    painter->drawPixmap(option.rect.topLeft(), bar);
  }

 private:
  // What a drawn bar depends on besides its value.
  struct Key {
    QSize size;
    qreal ratio = 0;
    qint64 palette = 0;
    QString locale;
    const QStyle* style = nullptr;
    bool enabled = false;
    bool operator==(const Key&) const = default;
  };

  static QPixmap Draw(QStyle* style, const QStyleOptionViewItem& option, int percent, qreal ratio, bool enabled) {
    QPixmap pixmap(option.rect.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionProgressBar bar;
    bar.rect = QRect(QPoint(0, 0), option.rect.size());
    bar.palette = option.palette;
    bar.fontMetrics = option.fontMetrics;
    bar.direction = option.direction;
    bar.state = (enabled ? QStyle::State_Enabled : QStyle::State_None) | QStyle::State_Horizontal;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = percent;
    bar.text = PercentText(percent, option.locale);
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignLeft;
    style->drawControl(QStyle::CE_ProgressBar, &bar, &painter, option.widget);
    return pixmap;
  }

  mutable Key key_;
  mutable std::array<QPixmap, 101> bars_;
};

// The Step cell: its tooltip follows the running tool's latest output line without the
// cell being marked for a repaint each time, as a tooltip's change would: the line is
// read only when the tooltip is asked for.
class StepCell : public QTableWidgetItem {
 public:
  static constexpr int Type = QTableWidgetItem::UserType + 1;
  StepCell() : QTableWidgetItem(Type) { setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); }
  void SetLatestLine(const QString& line) { latest_ = line; }
  QVariant data(int role) const override {
    if (role == Qt::ToolTipRole && !latest_.isEmpty()) return latest_;
    return QTableWidgetItem::data(role);
  }
  void setData(int role, const QVariant& value) override {
    if (role == Qt::ToolTipRole) latest_.clear();
    QTableWidgetItem::setData(role, value);
  }

 private:
  QString latest_;
};

}  // namespace

QTableWidgetItem* FleetView::MakeStepCell() { return new StepCell; }

void FleetView::SetStepLine(int row, const QString& line) {
  QTableWidgetItem* item = table_->item(row, StepColumn);
  if (item != nullptr && item->type() == StepCell::Type) static_cast<StepCell*>(item)->SetLatestLine(line);
}

QStyledItemDelegate* FleetView::MakeProgressDelegate(QObject* parent) { return new ProgressDelegate(parent); }

void FleetView::SetProgress(int row, int percent) {
  QTableWidgetItem* item = table_->item(row, ProgressColumn);
  if (item == nullptr) return;
  // Unchanged data marks nothing: the cell is repainted only when its value moved.
  item->setData(ProgressRole, percent);
  item->setData(Qt::AccessibleTextRole, PercentText(percent, table_->locale()));
}

int FleetView::Progress(int row) const {
  const QTableWidgetItem* item = table_->item(row, ProgressColumn);
  return item != nullptr ? item->data(ProgressRole).toInt() : 0;
}

void FleetView::MarkRow(int row, const FleetTargetResult& result) {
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
    if (result.verdict == Verdict::Ok) SetProgress(row, 100);
  }
  table_->item(row, StepColumn)->setText(step);
  table_->item(row, StepColumn)->setToolTip(step);
  QTableWidgetItem* verdict = table_->item(row, VerdictColumn);
  verdict->setText(word);
  verdict->setToolTip(result.decidedBy.empty() ? word : Text(result.decidedBy));
  // Marked by colour and by word, and said to a screen reader with the row's target.
  QColor colour;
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
      if (!ok) item->setForeground(QBrush(Qt::black));
    }
  }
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

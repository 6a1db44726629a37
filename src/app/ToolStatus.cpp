#include "app/ToolStatus.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "core/ToolRun.h"

namespace quillex {

namespace {

// A plain bar: a frame, the done part in the highlight colour and the percentage over
// it. The style's own bar draws gradients and rounded, smoothed edges, which cost
// several times as much each time a tool's new percentage or the busy indicator's step
// repaints it, once a second for as long as a tool runs.
class PlainProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(colours.color(QPalette::Mid));
    painter.setBrush(colours.color(QPalette::Base));
    painter.drawRect(frame);
    const int span = maximum() - minimum();
    const int inner = width() - 2;
    const int done = span > 0 ? static_cast<int>(static_cast<qint64>(value() - minimum()) * inner / span) : 0;
    const QRect chunk(1, 1, std::clamp(done, 0, inner), height() - 2);
    if (!chunk.isEmpty()) painter.fillRect(chunk, colours.color(QPalette::Highlight));
    if (!isTextVisible()) return;
    const QString shown = text();
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignCenter, shown);
    if (chunk.isEmpty()) return;
    // Over the done part the text takes the colour that reads on the highlight.
    painter.setClipRect(chunk);
    painter.setPen(colours.color(QPalette::HighlightedText));
    painter.drawText(rect(), Qt::AlignCenter, shown);
  }
};

}  // namespace

ToolStatus::ToolStatus(QWidget* parent)
    : QWidget(parent),
      lineLabel_(new QLabel(this)),
      progress_(new PlainProgressBar(this)),
      stopButton_(new QPushButton(tr("Stop Tool"), this)),
      outputButton_(new QPushButton(tr("Tool Output\u2026"), this)) {
  setObjectName(QStringLiteral("ToolStatus"));
  lineLabel_->setObjectName(QStringLiteral("ToolLine"));
  progress_->setObjectName(QStringLiteral("ToolProgress"));
  stopButton_->setObjectName(QStringLiteral("StopToolBtn"));
  outputButton_->setObjectName(QStringLiteral("ToolOutputBtn"));

  // A tool's words are shown as written, never as markup.
  lineLabel_->setTextFormat(Qt::PlainText);
  // Narrow enough that "Running <tool>… N s" keeps its room in the window's width. Its
  // height is fixed too: a label whose size can change has every new line lay out the
  // whole window again and repaint the status bar, once for each line a tool prints.
  lineLabel_->setFixedSize(110, lineLabel_->fontMetrics().height());
  progress_->setRange(0, 100);
  progress_->setFixedWidth(80);
  progress_->setMaximumHeight(stopButton_->sizeHint().height());

  // The buttons keep their own width whatever room the status bar gives.
  stopButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  outputButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  // Opaque, so a new line or percentage repaints these controls alone, not the status
  // bar and the window beneath them as well.
  setAutoFillBackground(true);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lineLabel_);
  layout->addWidget(progress_);
  layout->addWidget(stopButton_);
  layout->addWidget(outputButton_);

  connect(stopButton_, &QPushButton::clicked, this, &ToolStatus::StopClicked);
  connect(outputButton_, &QPushButton::clicked, this, &ToolStatus::ShowOutputClicked);
  ToolFinished();
}

void ToolStatus::ToolStarted() {
  line_.clear();
  lineLabel_->clear();
  lineLabel_->show();
  busy_ = true;  // until a line tells how far it is
  SetTextVisible(false);
  SetProgress(0);
  progress_->show();
  stopButton_->setEnabled(true);
  stopButton_->show();
}

void ToolStatus::ToolFinished() {
  line_.clear();
  lineLabel_->clear();
  lineLabel_->hide();
  progress_->hide();
  stopButton_->hide();
}

void ToolStatus::ShowLine(const QString& line) {
  if (line == line_) return;
  line_ = line;
  ElideLine();
  lineLabel_->setToolTip(line_);
  if (const auto percent = ProgressPercent(line_.toStdString())) {
    busy_ = false;
    SetTextVisible(true);
    SetProgress(*percent);
  } else {
    // A busy indicator from here on, stepped by Pulse.
    const bool wasBusy = busy_;
    busy_ = true;
    SetTextVisible(false);
    if (!wasBusy) SetProgress(0);
  }
}

void ToolStatus::Pulse() {
  if (!busy_) return;
  SetProgress(progress_->value() >= 100 ? 0 : progress_->value() + 20);
}

template <typename Change>
void ToolStatus::ChangeBar(const Change& change) {
  // The bar repaints itself at once on a new value or text setting; with updates held
  // it only asks for a repaint, made in the same pass as the new line's or the seconds'.
  progress_->setUpdatesEnabled(false);
  change();
  progress_->setUpdatesEnabled(true);
}

void ToolStatus::SetProgress(int value) {
  if (progress_->value() == value) return;
  ChangeBar([&] { progress_->setValue(value); });
}

void ToolStatus::SetTextVisible(bool visible) {
  if (progress_->isTextVisible() == visible) return;
  ChangeBar([&] { progress_->setTextVisible(visible); });
}


void ToolStatus::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ElideLine();
}

void ToolStatus::ElideLine() {
  lineLabel_->setText(lineLabel_->fontMetrics().elidedText(line_, Qt::ElideRight, lineLabel_->width()));
}

}  // namespace quillex

#include "app/ToolStatus.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTextLayout>

#include "app/CountGlyphs.h"
#include "app/StatusArea.h"
#include "core/ToolRun.h"

namespace quillex {

namespace {

// Room between the status bar's edge and the running tool's text, as the status bar's
// own message has.
constexpr qreal RunningTextMargin = 2;

// A plain bar: a frame, the done part in the highlight colour and the percentage over
// it. The style's own bar draws gradients and rounded, smoothed edges, which cost
// several times as much each time a tool's new percentage or the busy indicator's step
// repaints it, once a second for as long as a tool runs.
class PlainProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;

  // Said across the bar in place of a percentage: the tool waits for the person.
  void SetWaitingText(const QString& text) {
    if (text == waitingText_) return;
    waitingText_ = text;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPalette& colours = palette();
    // Filled rectangles only: an outline goes through the stroker, several times the cost.
    painter.fillRect(rect(), colours.color(QPalette::Mid));
    painter.fillRect(rect().adjusted(1, 1, -1, -1), colours.color(QPalette::Base));
    if (!waitingText_.isEmpty()) {
      painter.setPen(colours.color(QPalette::Text));
      painter.drawText(rect(), Qt::AlignCenter, waitingText_);
      return;
    }
    const int span = maximum() - minimum();
    const int inner = width() - 2;
    const int done = span > 0 ? static_cast<int>(static_cast<qint64>(value() - minimum()) * inner / span) : 0;
    const QRect chunk(1, 1, std::clamp(done, 0, inner), height() - 2);
    if (!chunk.isEmpty()) painter.fillRect(chunk, colours.color(QPalette::Highlight));
    if (!isTextVisible()) return;
    // The bar runs from 0 to 100: its value is the percentage. Drawn in the text colour,
    // then again over the done part in the colour that reads on the highlight.
    const auto drawTwice = [&](const auto& draw) {
      painter.setPen(colours.color(QPalette::Text));
      draw();
      if (chunk.isEmpty()) return;
      painter.setClipRect(chunk);
      painter.setPen(colours.color(QPalette::HighlightedText));
      draw();
    };
    const QString percentage = QString::number(value()) + QLatin1Char('%');
    qreal textWidth = 0;
    if (const std::optional<QGlyphRun> glyphs = glyphs_.Run(font(), percentage, textWidth)) {
      const QPointF at((width() - textWidth) / 2, (height() - glyphs_.Height()) / 2 + glyphs_.Ascent());
      drawTwice([&] { painter.drawGlyphRun(at, *glyphs); });
      return;
    }
    QTextLayout layout(percentage, font(), this);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return;
    const QPointF at((width() - line.naturalTextWidth()) / 2, (height() - line.height()) / 2);
    drawTwice([&] { layout.draw(&painter, at); });
  }

 private:
  CountGlyphs glyphs_;
  QString waitingText_;
};

// The tool's latest line, cut at a word to fit with an ellipsis. The label holds the
// whole line; only its painting cuts it. A line that fits, as most do, is laid out once,
// where cutting it first and painting the result would lay it out twice: a new line comes
// each second for as long as a tool runs.
class LineLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (text().isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QTextLayout layout(text(), font(), this);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid() && line.naturalTextWidth() <= area.width()) {
      layout.draw(&painter, QPointF(area.left(), area.top() + (area.height() - line.height()) / 2));
      return;
    }
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, ElideAtWord(text(), fontMetrics(), area.width()));
  }
};

}  // namespace

ToolStatus::ToolStatus(QWidget* parent)
    : QWidget(parent),
      lineLabel_(new LineLabel(this)),
      progress_(new PlainProgressBar(this)),
      answerButton_(new QPushButton(tr("Answer\u2026"), this)),
      stopButton_(new QPushButton(tr("Stop Tool"), this)),
      outputButton_(new QPushButton(tr("Tool Output\u2026"), this)) {
  setObjectName(QStringLiteral("ToolStatus"));
  lineLabel_->setObjectName(QStringLiteral("ToolLine"));
  progress_->setObjectName(QStringLiteral("ToolProgress"));
  answerButton_->setObjectName(QStringLiteral("AnswerToolBtn"));
  // As narrow as its caption allows: the status bar's room goes to the running tool's name.
  answerButton_->setFixedWidth(answerButton_->fontMetrics().horizontalAdvance(answerButton_->text()) + 16);
  answerButton_->setToolTip(tr("Send the running tool a key or a line, as at its console"));
  stopButton_->setObjectName(QStringLiteral("StopToolBtn"));
  outputButton_->setObjectName(QStringLiteral("ToolOutputBtn"));

  // A tool's words are shown as written, never as markup.
  lineLabel_->setTextFormat(Qt::PlainText);
  // The line takes the room the buttons leave (Place). Its size is fixed between resizes:
  // a label whose size can change has every new line lay out the whole window again and
  // repaint the status bar, once for each line a tool prints.
  lineLabel_->setFixedSize(MinimumLineWidth, lineLabel_->fontMetrics().height());
  progress_->setRange(0, 100);
  progress_->setFixedSize(80, std::min(progress_->sizeHint().height(), stopButton_->sizeHint().height()));

  // The controls sit side by side at fixed places (Place) and keep them while hidden; no
  // layout manages them. Showing or hiding a control in a layout has the layout, and
  // each one above it, work out every control's size again: at each tool's start and end.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Opaque, so a new line or percentage repaints these controls alone, not the status
  // bar and the window beneath them as well.
  setAutoFillBackground(true);
  Place();

  connect(answerButton_, &QPushButton::clicked, this, &ToolStatus::AnswerClicked);
  connect(stopButton_, &QPushButton::clicked, this, &ToolStatus::StopClicked);
  connect(outputButton_, &QPushButton::clicked, this, &ToolStatus::ShowOutputClicked);
  ToolFinished();
}

QSize ToolStatus::sizeHint() const { return {size_.width() + PreferredLineWidth, size_.height()}; }

QSize ToolStatus::minimumSizeHint() const { return {size_.width() + MinimumLineWidth, size_.height()}; }

void ToolStatus::Place() {
  int spacing = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this);
  if (spacing < 0) spacing = style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
  if (spacing < 0) spacing = 6;
  QWidget* const controls[] = {lineLabel_, progress_, answerButton_, stopButton_, outputButton_};
  constexpr int count = static_cast<int>(std::size(controls));
  QSize sizes[] = {lineLabel_->size(), progress_->size(),
                   answerButton_->sizeHint().boundedTo(answerButton_->maximumSize()), stopButton_->sizeHint(),
                   outputButton_->sizeHint()};
  int height = 0;
  int others = 0;  // everything but the line, with the spacing
  for (int i = 0; i < count; ++i) {
    height = std::max(height, sizes[i].height());
    if (i > 0) others += sizes[i].width() + spacing;
  }
  // The line takes what the buttons leave, never less than its minimum.
  sizes[0].setWidth(std::max(MinimumLineWidth, width() - others));
  if (lineLabel_->size() != sizes[0]) lineLabel_->setFixedSize(sizes[0]);
  // Each control at its own size, centred in the height the status bar gives.
  const int top = std::max(0, (this->height() - height) / 2);
  int x = 0;
  for (int i = 0; i < count; ++i) {
    controls[i]->setGeometry(x, top + (height - sizes[i].height()) / 2, sizes[i].width(), sizes[i].height());
    x += sizes[i].width() + (i < count - 1 ? spacing : 0);
  }
  const QSize size(others, height);
  if (size != size_) {
    size_ = size;
    updateGeometry();
  }
}

void ToolStatus::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void ToolStatus::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Place();
}

void ToolStatus::ToolStarted() {
  line_.clear();
  lineLabel_->clear();
  lineLabel_->show();
  busy_ = true;  // until a line tells how far it is
  SetTextVisible(false);
  SetProgress(0);
  progress_->show();
  SetPromptWaiting(false);
  answerButton_->show();
  stopButton_->setEnabled(true);
  stopButton_->show();
}

void ToolStatus::ToolFinished() {
  line_.clear();
  lineLabel_->clear();
  lineLabel_->hide();
  progress_->hide();
  SetPromptWaiting(false);
  answerButton_->hide();
  stopButton_->hide();
}

void ToolStatus::SetPromptWaiting(bool waiting) {
  if (waiting == promptWaiting_) return;
  promptWaiting_ = waiting;
  // Stands out in the highlight colours; the size stays, so nothing moves.
  QPalette colours = palette();
  if (waiting) {
    colours.setColor(QPalette::Button, colours.color(QPalette::Highlight));
    colours.setColor(QPalette::ButtonText, colours.color(QPalette::HighlightedText));
  }
  answerButton_->setPalette(colours);
  answerButton_->setToolTip(waiting ? tr("The tool waits for an answer: %1").arg(line_)
                                    : tr("Send the running tool a key or a line, as at its console"));
  // The bar says the tool waits for the person, not that it is busy.
  static_cast<PlainProgressBar*>(progress_)->SetWaitingText(waiting ? tr("waiting") : QString());
}

void ToolStatus::ShowNotice(const QString& text, const QString& details) {
  line_ = text;
  lineLabel_->setText(text);
  lineLabel_->setToolTip(details);
  lineLabel_->setAccessibleDescription(details);
}

void ToolStatus::ShowLine(const QString& line) {
  if (line == line_) return;
  line_ = line;
  lineLabel_->setText(line_);
  lineLabel_->setToolTip(line_);
  lineLabel_->setAccessibleDescription(line_);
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
  if (!busy_ || promptWaiting_) return;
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

ToolRunningText::ToolRunningText(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ToolRunning"));
  // Opaque, so a new second repaints this alone and not the status bar beneath.
  setAutoFillBackground(true);
  // Its hint changes only with the tool or the slow note, so a new second lays nothing
  // out; its minimum is nothing, so the window is never widened by it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setMinimumHeight(fontMetrics().height());
}

QSize ToolRunningText::sizeHint() const {
  if (fullName_.isEmpty()) return {0, minimumHeight()};
  const QFontMetricsF metrics(font());
  const QString seconds = slow_ ? QStringLiteral("0000 s, taking longer than usual") : QStringLiteral("0000 s");
  return {static_cast<int>(std::ceil(2 * RunningTextMargin + metrics.horizontalAdvance(fullName_) +
                                     metrics.horizontalAdvance(seconds))),
          minimumHeight()};
}

void ToolRunningText::LayOutName() {
  const QFontMetricsF metrics(font());
  const qreal room = width() - 2 * RunningTextMargin - metrics.horizontalAdvance(seconds_);
  shownName_ = fullName_;
  nameWidth_ = metrics.horizontalAdvance(shownName_);
  if (nameWidth_ > room) {
    shownName_ = metrics.elidedText(fullName_.trimmed(), Qt::ElideRight,
                                    std::max<qreal>(room - metrics.horizontalAdvance(u' '), 0)) + u' ';
    nameWidth_ = metrics.horizontalAdvance(shownName_);
  }
}

bool TakingLongerThanUsual(std::chrono::milliseconds elapsed, std::span<const std::chrono::milliseconds> earlier) {
  if (earlier.empty() || elapsed < SlowToolFloor) return false;
  std::chrono::milliseconds total{0};
  for (const auto duration : earlier) total += duration;
  return elapsed > 3 * total / static_cast<long>(earlier.size());
}

void ToolRunningText::Show(const QString& toolName, qint64 seconds, bool slow) {
  const QString name = QStringLiteral("Running %1\u2026 ").arg(toolName);
  const QString shownSeconds =
      slow ? QStringLiteral("%1 s, taking longer than usual").arg(seconds) : QStringLiteral("%1 s").arg(seconds);
  if (name == fullName_ && shownSeconds == seconds_) return;
  const bool sameLength = name == fullName_ && shownSeconds.size() == seconds_.size();
  const bool newHint = name != fullName_ || slow != slow_;
  fullName_ = name;
  seconds_ = shownSeconds;
  slow_ = slow;
  if (newHint) updateGeometry();
  if (sameLength) {
    // Only the seconds are painted anew.
    const int left = static_cast<int>(RunningTextMargin + nameWidth_);
    update(left, 0, width() - left, height());
  } else {
    LayOutName();
    update();
  }
  setToolTip(Text());  // the whole text, where the name is cut
  emit TextChanged(Text());
}

void ToolRunningText::Clear() {
  if (fullName_.isEmpty()) return;
  fullName_.clear();
  shownName_.clear();
  seconds_.clear();
  nameWidth_ = 0;
  slow_ = false;
  updateGeometry();
  setToolTip(QString());
  update();
  emit TextChanged(QString());
}

void ToolRunningText::paintEvent(QPaintEvent* event) {
  if (fullName_.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QFontMetricsF metrics(font());
  const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
  // A new second repaints the seconds alone; the tool's name is left as it stands.
  if (event->rect().left() < RunningTextMargin + nameWidth_) {
    painter.drawText(QPointF(RunningTextMargin, baseline), shownName_);
  }
  const QPointF at(RunningTextMargin + nameWidth_, baseline);
  qreal width = 0;
  if (const std::optional<QGlyphRun> glyphs = secondsGlyphs_.Run(font(), seconds_, width)) {
    painter.drawGlyphRun(at, *glyphs);
  } else {
    painter.drawText(at, seconds_);
  }
}

void ToolRunningText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange && !fullName_.isEmpty()) LayOutName();
  QWidget::changeEvent(event);
}

void ToolRunningText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!fullName_.isEmpty()) LayOutName();
}

}  // namespace quillex

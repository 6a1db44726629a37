// Draws the few characters of a count ("42 s", "40%") from glyphs looked up once for the
// font, where drawing it as text would shape it anew each time: the counts a running
// tool shows change every second for as long as it runs. Digits, the blank, "s" and "%"
// are set side by side at their own advances, as shaping gives them in the fonts a
// status bar uses; a text with any other character, or a font without one of these
// glyphs, is left to the caller to draw as text.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <optional>

namespace quillex {

class CountGlyphs {
 public:
  // The glyphs of `text` in `font`, side by side from the baseline's left end, and their
  // width in `width`; nothing when the text holds a character not prepared.
  std::optional<QGlyphRun> Run(const QFont& font, const QString& text, qreal& width);

  // Of the font last given to Run.
  qreal Ascent() const { return raw_.ascent(); }
  qreal Height() const { return raw_.ascent() + raw_.descent(); }

 private:
  static constexpr char Characters[] = "0123456789 s%";
  static constexpr int Count = sizeof(Characters) - 1;

  void Prepare(const QFont& font);

  QFont font_;
  QRawFont raw_;
  bool prepared_ = false;
  bool ready_ = false;
  quint32 glyphs_[Count] = {};
  qreal advances_[Count] = {};
};

}  // namespace quillex

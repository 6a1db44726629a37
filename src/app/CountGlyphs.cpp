/*
 * Lays out a count's text as a glyph run without shaping it. Prepare looks up glyph numbers and
 * advances for one font, and Run reuses them until it is given another font.
 */
#include "app/CountGlyphs.h"

#include <QFontDatabase>
#include <cstring>

namespace quillex {

std::optional<QGlyphRun> CountGlyphs::Run(const QFont& font, const QString& text, qreal& width) {
  if (!prepared_ || font != font_) Prepare(font);
  if (!ready_) return std::nullopt;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(text.size());
  positions.reserve(text.size());
  qreal x = 0;
  for (const QChar c : text) {
    // Zero is excluded because strchr would match the terminator, whose index lies past both
    // arrays.
    const char* found = c.unicode() > 0 && c.unicode() < 128 ? std::strchr(Characters, c.toLatin1()) : nullptr;
    if (found == nullptr) return std::nullopt;
    const auto i = found - Characters;
    glyphs.append(glyphs_[i]);
    positions.append(QPointF(x, 0));
    // With advances 7, 7 and 10, "40%" sits at 0, 7 and 14 and is 24 wide.
    x += advances_[i];
  }
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  width = x;
  return run;
}

void CountGlyphs::Prepare(const QFont& font) {
  font_ = font;
  prepared_ = true;
  ready_ = false;
  raw_ = QRawFont::fromFont(font, QFontDatabase::Latin);
  if (!raw_.isValid()) return;
  const QList<quint32> glyphs = raw_.glyphIndexesForString(QString::fromLatin1(Characters));
  // Glyph 0 marks a missing character.
  if (glyphs.size() != Count || glyphs.contains(0)) return;
  const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
  for (int i = 0; i < Count; ++i) {
    glyphs_[i] = glyphs[i];
    advances_[i] = advances[i].x();
  }
  ready_ = true;
}

}  // namespace quillex

#include "core/LineTestResult.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "core/FixedText.h"

namespace quillex {

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the line with the scanf directives the pattern needs.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && IsCSpace(text_[pos_])) ++pos_;
  }

  // A literal part: white space before it is skipped (the pattern has a blank there),
  // then its characters must follow exactly.
  bool Literal(std::string_view word) {
    SkipSpace();
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // "%s": one word up to the next white space.
  std::optional<std::string_view> Word() {
    SkipSpace();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsCSpace(text_[pos_])) ++pos_;
    if (pos_ == start) return std::nullopt;
    return text_.substr(start, pos_ - start);
  }

  // "%f": a decimal number, rounded once to single precision. An exponent mark without
  // digits ("1e", "2E+") fails, as the C library cannot push those characters back.
  std::optional<float> Float() {
    SkipSpace();
    const std::size_t start = pos_;
    std::size_t i = pos_;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text_.size() && IsDigit(text_[i])) ++i, ++digits;
    if (i < text_.size() && text_[i] == '.') {
      ++i;
      while (i < text_.size() && IsDigit(text_[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
      ++i;
      if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
      if (i >= text_.size() || !IsDigit(text_[i])) return std::nullopt;
      while (i < text_.size() && IsDigit(text_[i])) ++i;
    }
    pos_ = i;
    return ToFloat(text_.substr(start, i - start));
  }

 private:
  static float ToFloat(std::string_view number) {
    const bool negative = number.front() == '-';
    if (negative || number.front() == '+') number.remove_prefix(1);
    const char* end = number.data() + number.size();
    float value = 0;
    if (std::from_chars(number.data(), end, value).ec != std::errc{}) {
      // Beyond single precision: the C library gives infinity when the magnitude is too
      // large and zero when it is too small.
      double wide = 0;
      bool tooLarge = false;
      if (std::from_chars(number.data(), end, wide).ec == std::errc{}) {
        tooLarge = std::fabs(wide) >= 1.0;
      } else {
        const std::size_t mark = number.find_first_of("eE");
        tooLarge = mark == std::string_view::npos || number[mark + 1] != '-';
      }
      value = tooLarge ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return negative ? -value : value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

LineTestResult ParseLineTestResult(std::string_view line) {
  LineTestResult result;
  const std::size_t keyword = line.find("pkts");
  if (keyword == std::string_view::npos) return result;
  Scanner in(line.substr(keyword));

  if (!in.Literal("pkts")) return result;
  const auto packets = in.Word();
  if (!packets) return result;
  result.packets = std::string(*packets);
  result.fields = 1;

  if (!in.Literal("per")) return result;
  const auto per = in.Float();
  if (!per) return result;
  result.per = *per;
  result.fields = 2;

  if (!in.Literal("snr")) return result;
  const auto snr = in.Float();
  if (!snr) return result;
  result.snr = *snr;
  result.fields = 3;

  if (!in.Literal("db,") || !in.Literal("rate:")) return result;
  const auto rate1 = in.Word();
  if (!rate1) return result;
  result.rate1 = CutToBuffer(*rate1, RateWordBufferSize);
  result.fields = 4;

  const auto rate2 = in.Word();
  if (!rate2) return result;
  result.rate2 = CutToBuffer(*rate2, RateWordBufferSize);
  result.fields = 5;
  return result;
}

}  // namespace quillex

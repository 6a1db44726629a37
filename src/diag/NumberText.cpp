/*
 * Writes numbers as decimal text that does not depend on the machine's locale. Both public
 * functions get the text with '.' from PlainNumberText and put the caller's separator in last, so
 * the steps before that can look for a plain '.' and count one byte per character. std::to_chars
 * does the rounding and supplies the digits.
 */
#include "diag/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quillex {

namespace {

constexpr int SignificantDigits = 15;

void DropTrailingZeros(std::string& digits) {
  // Without a point the zeros are part of the value: 100 must not become 1.
  if (digits.find('.') == std::string::npos) return;
  while (digits.back() == '0') digits.pop_back();
  if (digits.back() == '.') digits.pop_back();
}

// The number text with '.' as separator; locale-free, so the same on every machine.
std::string PlainNumberText(double value) {
  // NaN and infinity leave early because their text has no 'e' for the search below to find.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";

  char buffer[400];
  // The exponent after rounding to 15 significant digits decides the form.
  const std::string scientific(buffer, std::to_chars(buffer, buffer + sizeof buffer, value,
                                                     std::chars_format::scientific, SignificantDigits - 1)
                                            .ptr);
  const std::size_t mark = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + mark + 1);

  if (exponent < -4 || exponent >= SignificantDigits) {
    std::string mantissa = scientific.substr(0, mark);
    DropTrailingZeros(mantissa);
    return mantissa + "E" + std::to_string(exponent);
  }
  // The decimals are chosen to keep 15 significant digits: 35.2000007629395 has exponent 1 and
  // gets 14 - 1 = 13 of them, while exponent 14 gets none.
  std::string fixed(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                         SignificantDigits - 1 - exponent)
                               .ptr);
  DropTrailingZeros(fixed);
  return fixed;
}

std::string WithSeparator(std::string text, std::string_view decimalSeparator) {
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, decimalSeparator);
  return text;
}

}  // namespace

std::string NumberText(double value, std::string_view decimalSeparator) {
  return WithSeparator(PlainNumberText(value), decimalSeparator);
}

std::string ShownNumberText(float value, std::string_view decimalSeparator) {
  // Cut before the separator goes in, so a separator of several bytes counts once.
  std::string text = PlainNumberText(static_cast<double>(value));
  if (text.size() > ShownNumberLength) text.resize(ShownNumberLength);
  return WithSeparator(std::move(text), decimalSeparator);
}

}  // namespace quillex

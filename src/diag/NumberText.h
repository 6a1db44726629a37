// How the Diagnostic tab writes the measured SNR and PER: the single-precision value,
// widened to double, with 15 significant digits in the general (fixed or scientific)
// form, e.g. "35.2000007629395" or "9.99999974737875E-5", and the decimal separator of
// the user's regional settings. The fields show its first five characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillex {

inline constexpr std::size_t ShownNumberLength = 5;

// Fixed when the value is 0 or its magnitude, rounded to 15 significant digits, is at
// least 0.0001 and below 10^15; scientific otherwise ("1.5E20", "9.99999974737875E-5":
// one digit, the separator and further digits if any, E, a minus sign only for a
// negative exponent, no leading zeros). Trailing zeros and a bare separator are dropped.
// `decimalSeparator` is one character, possibly several bytes of UTF-8.
std::string NumberText(double value, std::string_view decimalSeparator);

// The first five characters of NumberText(value); the separator counts as one.
std::string ShownNumberText(float value, std::string_view decimalSeparator);

}  // namespace quillex

// How good a measured line is, in one word: the thresholds a technician reads a line
// test by. Shared by the survey, the monitor, their charts and their reports.
//
//   good      SNR at least 20 dB and PER below 0.02 (2 %)
//   poor      SNR below 12 dB or PER at 0.1 (10 %) or more
//   marginal  anything between
//   failed    the test gave no SNR (the target did not answer, no result, ...)
#pragma once

#include <string>
#include <string_view>

namespace quillex {

enum class LineQuality { Good, Marginal, Poor, Failed };

struct QualityThresholds {
  double goodSnr = 20.0;  // dB: at or above is good (with a good PER)
  double poorSnr = 12.0;  // dB: below is poor
  double goodPer = 0.02;  // below is good (with a good SNR)
  double poorPer = 0.10;  // at or above is poor
};

inline constexpr QualityThresholds LineThresholds{};

LineQuality RateLine(double snr, double per, const QualityThresholds& thresholds = LineThresholds);

// "good", "marginal", "poor", "failed"
std::string_view QualityWord(LineQuality quality);

// The thresholds in one sentence, for legends and reports.
std::string ThresholdsText(const QualityThresholds& thresholds = LineThresholds);

}  // namespace quillex

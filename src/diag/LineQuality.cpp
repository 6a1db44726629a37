/*
 * Rates a line test's SNR and PER against a set of thresholds and supplies the matching words for
 * reports.
 */
#include "diag/LineQuality.h"

#include <cstdio>

namespace quillex {

LineQuality RateLine(double snr, double per, const QualityThresholds& t) {
  // Either value alone is enough for poor: 25 dB with PER 0.1 is poor, while 25 dB with PER 0.05
  // falls through to marginal. Failed is never returned here.
  if (snr < t.poorSnr || per >= t.poorPer) return LineQuality::Poor;
  if (snr >= t.goodSnr && per < t.goodPer) return LineQuality::Good;
  return LineQuality::Marginal;
}

std::string_view QualityWord(LineQuality quality) {
  switch (quality) {
    case LineQuality::Good: return "good";
    case LineQuality::Marginal: return "marginal";
    case LineQuality::Poor: return "poor";
    case LineQuality::Failed: return "failed";
  }
  return "failed";
}

std::string ThresholdsText(const QualityThresholds& t) {
  char text[200];
  std::snprintf(text, sizeof text,
                "good: SNR %g dB or more and PER below %g; poor: SNR below %g dB or PER %g or more; "
                "marginal: between",
                t.goodSnr, t.goodPer, t.poorSnr, t.poorPer);
  return text;
}

}  // namespace quillex

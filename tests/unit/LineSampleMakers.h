// Samples as a line test gives them, for the tests of the samples file and the series.
#pragma once

#include <chrono>
#include <string>

#include "diag/LineQuality.h"
#include "diag/LineTest.h"

namespace quillex::test {

inline LineSample Measured(double snr, double per, std::string pe = "16MBd/8bpb/Mask2") {
  LineSample s;
  s.time = std::chrono::system_clock::time_point(std::chrono::seconds(1'797'000'000));
  s.seconds = 3.1;
  s.ok = true;
  s.snr = snr;
  s.per = per;
  s.pe = std::move(pe);
  s.quality = RateLine(snr, per);
  return s;
}

inline LineSample Failed(std::string why) {
  LineSample s = Measured(0, 0);
  s.ok = false;
  s.quality = LineQuality::Failed;
  s.pe.clear();
  s.decidedBy = std::move(why);
  return s;
}

}  // namespace quillex::test

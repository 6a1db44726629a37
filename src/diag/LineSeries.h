// What a line monitor keeps of its samples: the running statistics and a series for the
// chart whose size is bounded however long the monitor runs. Once the series is full,
// neighbouring buckets are merged two into one, each keeping the minimum and maximum of
// what it covers, so a night of tests costs the memory a few minutes do and a failure is
// never merged away.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "diag/LineTest.h"

namespace quillex {

// Latest, minimum, average and maximum of one value.
struct ValueStats {
  std::optional<double> latest, min, max;
  double sum = 0;
  long count = 0;

  void Add(double value);
  std::optional<double> Average() const;
};

struct LineStats {
  ValueStats snr;
  ValueStats per;
  long tests = 0;
  long failures = 0;
  // Seconds the line spent at each quality: a test stands for the time from the end of
  // the test before it (its own duration for the first) to its own end.
  double secondsAt[4] = {0, 0, 0, 0};  // indexed by LineQuality
  double totalSeconds = 0;

  void Add(const LineSample& sample, double coveredSeconds);
  double SecondsBelowGood() const;    // marginal, poor or failed
  double SecondsPoorOrWorse() const;  // poor or failed
};

// One bucket of the chart's series: the tests that ended from `start` to `end` (seconds
// from the first test's end).
struct SeriesBucket {
  double start = 0, end = 0;
  double snrMin = 0, snrMax = 0, perMin = 0, perMax = 0;  // over its good tests
  int measured = 0;  // tests with a value
  int failed = 0;    // failed tests
};

class LineSeries {
 public:
  explicit LineSeries(std::size_t capacity = 2048);

  // `at` is seconds from the monitor's start.
  void Add(double at, const LineSample& sample);
  const std::vector<SeriesBucket>& Buckets() const { return buckets_; }
  std::size_t Capacity() const { return capacity_; }
  long TestsPerBucket() const { return span_; }
  void Clear();

 private:
  void Halve();

  std::size_t capacity_;
  long span_ = 1;
  std::vector<long> counts_;  // tests in each bucket
  std::vector<SeriesBucket> buckets_;
};

}  // namespace quillex

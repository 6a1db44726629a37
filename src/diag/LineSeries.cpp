/*
 * Folds each sample into running statistics and into a bounded list of chart buckets. New samples
 * fill the last bucket until it holds span_ tests; when all capacity_ buckets are used up, Halve
 * joins neighbours in pairs and doubles span_. counts_ runs parallel to buckets_, so both must
 * change together.
 */
#include "diag/LineSeries.h"

#include <algorithm>

namespace quillex {

void ValueStats::Add(double value) {
  latest = value;
  min = min ? std::min(*min, value) : value;
  max = max ? std::max(*max, value) : value;
  sum += value;
  ++count;
}

std::optional<double> ValueStats::Average() const {
  if (count == 0) return std::nullopt;
  return sum / static_cast<double>(count);
}

void LineStats::Add(const LineSample& sample, double coveredSeconds) {
  ++tests;
  // Failed tests stay out of the SNR and PER averages, but their time is still counted below.
  if (sample.ok) {
    snr.Add(sample.snr);
    per.Add(sample.per);
  } else {
    ++failures;
  }
  secondsAt[static_cast<int>(sample.quality)] += coveredSeconds;
  totalSeconds += coveredSeconds;
}

double LineStats::SecondsBelowGood() const { return totalSeconds - secondsAt[static_cast<int>(LineQuality::Good)]; }

double LineStats::SecondsPoorOrWorse() const {
  return secondsAt[static_cast<int>(LineQuality::Poor)] + secondsAt[static_cast<int>(LineQuality::Failed)];
}

// At least two buckets are needed, since halving a single one would free no slot.
LineSeries::LineSeries(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2)) {
  buckets_.reserve(capacity_);
  counts_.reserve(capacity_);
}

void LineSeries::Clear() {
  buckets_.clear();
  counts_.clear();
  span_ = 1;
}

namespace {

// `from` must be the later bucket, as only its end is taken over. The zeros in a bucket without
// measured tests are placeholders; comparing them would pull snrMin down to 0.
void Merge(SeriesBucket& into, const SeriesBucket& from) {
  into.end = from.end;
  if (from.measured > 0) {
    if (into.measured == 0) {
      into.snrMin = from.snrMin;
      into.snrMax = from.snrMax;
      into.perMin = from.perMin;
      into.perMax = from.perMax;
    } else {
      into.snrMin = std::min(into.snrMin, from.snrMin);
      into.snrMax = std::max(into.snrMax, from.snrMax);
      into.perMin = std::min(into.perMin, from.perMin);
      into.perMax = std::max(into.perMax, from.perMax);
    }
  }
  into.measured += from.measured;
  into.failed += from.failed;
}

}  // namespace

void LineSeries::Add(double at, const LineSample& sample) {
  SeriesBucket one;
  one.start = one.end = at;
  if (sample.ok) {
    one.snrMin = one.snrMax = sample.snr;
    one.perMin = one.perMax = sample.per;
    one.measured = 1;
  } else {
    one.failed = 1;
  }
  if (!buckets_.empty() && counts_.back() < span_) {
    Merge(buckets_.back(), one);
    ++counts_.back();
    return;
  }
  if (buckets_.size() == capacity_) Halve();
  // An odd capacity can leave the last bucket half full: three buckets of 1 test become 2 and 1
  // with span_ 2, so the new test joins the last one.
  if (!buckets_.empty() && counts_.back() < span_) {
    Merge(buckets_.back(), one);
    ++counts_.back();
    return;
  }
  buckets_.push_back(one);
  counts_.push_back(1);
}

void LineSeries::Halve() {
  std::size_t out = 0;
  // Works in place: out never passes i, so no bucket is overwritten before it is read.
  for (std::size_t i = 0; i < buckets_.size(); i += 2, ++out) {
    SeriesBucket merged = buckets_[i];
    long count = counts_[i];
    if (i + 1 < buckets_.size()) {
      Merge(merged, buckets_[i + 1]);
      count += counts_[i + 1];
    }
    buckets_[out] = merged;
    counts_[out] = count;
  }
  buckets_.resize(out);
  counts_.resize(out);
  span_ *= 2;
}

}  // namespace quillex

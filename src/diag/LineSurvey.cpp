/*
 * Lists the stations the A target sees, then runs one line test on each in turn and gathers the
 * samples in list order. The query runs on a CollectingUi, whose captured choice and boxes become
 * the station list or the failure text. SortSamples orders the samples for display.
 */
#include "diag/LineSurvey.h"

#include <algorithm>

#include "core/ScannedMac.h"
#include "diag/StationQuery.h"

namespace quillex {

namespace {

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : " / ") + text;
  return joined;
}

}  // namespace

SurveyResult RunSurvey(AppContext& ctx, const LineTestSettings& settings, const SurveyEvents& events) {
  SurveyResult result;
  CollectingUi collecting(ctx.ui);
  AppContext quiet = ContextOn(collecting, ctx);
  Mac local = ctx.LocalMac;
  Mac remote = ctx.RemoteMac;
  const bool listed = QueryStations(quiet, local, remote);
  // Done before the result is looked at, so whatever address the query left in local is kept even
  // when listing fails.
  ctx.LocalMac = local;
  result.local = local;
  if (!listed) {
    result.listFailure = "Can't query MAC address." + (collecting.boxes.empty() ? "" : " " + Joined(collecting.boxes));
    return result;
  }
  // Several candidates went to the (collecting) choice; one was taken by itself; none
  // ended in the "Can't find B Target" box.
  std::vector<Mac> stations;
  if (!collecting.candidates.empty()) {
    for (const std::string& text : collecting.candidates) {
      std::size_t pos = 0;
      const ScannedMac scanned = ScanColonMac(text, pos);
      if (!scanned.Complete()) continue;
      const Mac mac = scanned.ToMac();
      // Repeats are dropped and the order of first appearance is kept.
      if (std::find(stations.begin(), stations.end(), mac) == stations.end()) stations.push_back(mac);
    }
  } else if (collecting.boxes.empty()) {
    stations.push_back(remote);
  }
  result.listed = true;
  result.stations = stations;
  // An empty list still counts as listed; the boxes' words then say why, and the loop below tests
  // nothing.
  if (stations.empty()) result.listFailure = Joined(collecting.boxes);
  if (events.listed) events.listed(local, stations);

  for (std::size_t i = 0; i < stations.size(); ++i) {
    if (events.stopRequested && events.stopRequested()) {
      result.stopped = true;
      break;
    }
    if (events.started) events.started(i, stations[i]);
    const auto onLine = [&](const std::string& line) {
      if (events.line) events.line(i, line);
    };
    ctx.LocalMac = local;
    result.samples.push_back(RunLineTest(ctx, stations[i], settings, onLine));
    if (events.finished) events.finished(i, result.samples.back());
  }
  return result;
}

// The sort is stable, so ties keep their previous order. Listed therefore leaves the vector as it
// is and does not restore the survey's order after another sort.
void SortSamples(std::vector<LineSample>& samples, SurveyOrder order) {
  const auto rank = [](const LineSample& s) {
    // failed first, then poor, marginal, good
    switch (s.quality) {
      case LineQuality::Failed: return 0;
      case LineQuality::Poor: return 1;
      case LineQuality::Marginal: return 2;
      case LineQuality::Good: return 3;
    }
    return 0;
  };
  const auto less = [&](const LineSample& a, const LineSample& b) {
    switch (order) {
      case SurveyOrder::Listed: return false;
      case SurveyOrder::Quality:
        // Within one quality the lower SNR leads: a poor line at 8 dB comes before a poor one at
        // 11 dB.
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.snr < b.snr;
      // Failed samples come first and tie with one another, as their SNR and PER stay 0. After
      // them the lowest SNR leads, or in the Per case the highest PER.
      case SurveyOrder::Snr: return a.ok != b.ok ? !a.ok : a.snr < b.snr;
      case SurveyOrder::Per: return a.ok != b.ok ? !a.ok : a.per > b.per;
      case SurveyOrder::Mac: return a.remote.bytes < b.remote.bytes;
    }
    return false;
  };
  std::stable_sort(samples.begin(), samples.end(), less);
}

}  // namespace quillex

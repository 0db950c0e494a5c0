#pragma once
// A measured piece of work timed beside its baseline in the same loop: every
// round of a benchmark runs the baseline and then the measured work, so both
// see the same machine load. The report puts on the benchmark's line the
// minimum and median of both (milliseconds) and the ratios of the minima and
// of the medians, measured / baseline.
//
//   void BM_Thing(benchmark::State& state) {
//     bench::PairedRounds rounds;
//     for (auto _ : state) {
//       rounds.baseline([&] { plain_loop(); });
//       state.SetIterationTime(rounds.measured([&] { thing(); }));
//     }
//     rounds.report(state);
//   }
//   BENCHMARK(BM_Thing)->Iterations(bench::kRounds)->UseManualTime();

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// Rounds of every paired benchmark: enough for a median.
inline constexpr int kRounds = 5;

class PairedRounds {
 public:
  // Times `work` as the baseline of this round; returns its seconds.
  template <class F>
  double baseline(F&& work) {
    baseline_.push_back(seconds_of(work));
    return baseline_.back();
  }
  // Times `work` as a measured side of this round; returns its seconds. A
  // benchmark with several sides names them; their counters begin with the
  // name and an underscore.
  template <class F>
  double measured(F&& work) {
    return measured("", work);
  }
  template <class F>
  double measured(const std::string& name, F&& work) {
    auto it = std::find_if(sides_.begin(), sides_.end(), [&](const Side& s) { return s.name == name; });
    if (it == sides_.end()) it = sides_.insert(sides_.end(), Side{name, {}});
    it->seconds.push_back(seconds_of(work));
    return it->seconds.back();
  }

  // Seconds the caller timed itself, for work that cannot run as one piece
  // (a share summed over many small steps).
  void add_baseline(double seconds) { baseline_.push_back(seconds); }
  void add_measured(const std::string& name, double seconds) {
    measured(name, [] {});
    sides_back(name) = seconds;
  }

  // Puts the figures on the benchmark's line; `prefix` begins every
  // counter's name, for a second pair of the same benchmark.
  void report(benchmark::State& state, const std::string& counters = "") const {
    if (baseline_.empty()) return;
    const double base_min = minimum(baseline_), base_median = median(baseline_);
    state.counters[counters + "base_min_ms"] = base_min * 1e3;
    state.counters[counters + "base_med_ms"] = base_median * 1e3;
    for (const Side& side : sides_) {
      const std::string prefix = counters + (side.name.empty() ? "" : side.name + "_");
      const double min = minimum(side.seconds), med = median(side.seconds);
      state.counters[prefix + "min_ms"] = min * 1e3;
      state.counters[prefix + "med_ms"] = med * 1e3;
      state.counters[prefix + "ratio_min"] = min / base_min;
      state.counters[prefix + "ratio_med"] = med / base_median;
    }
  }

 private:
  struct Side {
    std::string name;
    std::vector<double> seconds;
  };

  double& sides_back(const std::string& name) {
    auto it = std::find_if(sides_.begin(), sides_.end(), [&](const Side& s) { return s.name == name; });
    return it->seconds.back();
  }

  template <class F>
  static double seconds_of(F& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  static double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
  static double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
  }

  std::vector<double> baseline_;
  std::vector<Side> sides_;
};

}  // namespace bench

/*
 * Turns G-code text into a running time in three passes. Reader takes the lines in order, carrying
 * position, feed, units and modes from one to the next, and appends a segment for a move or dwell.
 * plan_entry_speeds then fixes the speed at which each segment starts, and segment_time turns a
 * segment with its entry and exit speeds into seconds, which estimate_job_time sums and spreads
 * over the counted lines. The stored limits stand apart behind mutexes: an estimate uses only the
 * record passed to it. format_duration turns seconds into display text.
 */
#include "core/gcode/text/time_estimate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <system_error>

#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core_types/units.hpp"

namespace core::gcode::time_estimate {

// --- stored limits -------------------------------------------------------------

namespace {


// An empty optional means nothing has been stored yet, and read_store then falls back to the
// defaults.
struct StoredLimits {
  std::mutex mutex;
  std::optional<MachineLimits> limits;
};

StoredLimits& cnc_store() {
  static StoredLimits store;
  return store;
}

StoredLimits& machine_store() {
  static StoredLimits store;
  return store;
}

// Returns a copy taken under the lock, so a later store cannot change the limits of an estimate
// already running. The defaults function is called with the lock held and must not lock the same
// store.
MachineLimits read_store(StoredLimits& store, MachineLimits (*defaults)()) {
  std::lock_guard lock(store.mutex);
  return store.limits ? *store.limits : defaults();
}

}  // namespace

MachineLimits default_cnc_limits() { return MachineLimits{}; }

MachineLimits default_laser_limits() {
  MachineLimits limits;
  limits.max_rate = {6000.0f, 6000.0f, 1000.0f};
  limits.acceleration = {1000.0f, 1000.0f, 100.0f};
  return limits;
}

void set_current_cnc_limits(const MachineLimits& limits) {
  StoredLimits& store = cnc_store();
  std::lock_guard lock(store.mutex);
  store.limits = limits;
}

MachineLimits current_cnc_limits() { return read_store(cnc_store(), default_cnc_limits); }
MachineLimits current_machine_limits() { return read_store(machine_store(), default_laser_limits); }

// --- reading the text ------------------------------------------------------------

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kTwoPi = 6.2831855f;

// A move has a length above zero; a dwell keeps length 0, which the planner and the junction rule
// read as a full stop.
struct MotionSegment {
  std::size_t line = 0;
  float length = 0.0f;
  std::array<float, 3> direction{};
  float nominal_speed = 0.0f;  // mm/s
  float acceleration = 1.0f;   // mm/s²
  float junction_limit = 0.0f;  // mm/s
  float dwell = 0.0f;           // s
  float transfer = 0.0f;        // s
};

// The smallest limit[axis] / |u[axis]| over the axes the direction uses.
float axis_limited(const std::array<float, 3>& limit, const std::array<float, 3>& u) {
  // Stays infinite when the direction is zero, as for a full circle, whose chord vanishes. Such an
  // arc is then bound by its feed alone and its speed ramps take no time: 62.83 mm at 10 mm/s
  // takes 6.283 s.
  float best = kInfinity;
  for (int axis = 0; axis < 3; ++axis) {
    const float component = std::abs(u[axis]);
    if (component > 1e-6f) best = std::min(best, limit[axis] / component);
  }
  return best;
}

// Lines must be fed in program order, since the modal state and each junction depend on what came
// before.
class Reader {
 public:
  explicit Reader(const MachineLimits& limits)
      : limits_(limits),
        junction_deviation_(std::max(limits.junction_deviation, 0.0001f)),
        stream_rate_(limits.stream_rate ? std::optional<float>(std::max(*limits.stream_rate, 1.0f))
                                        : std::nullopt) {}

  void read_line(std::string_view line) {
    // The pieces that are not comments: where the first begins (a tape mark
    // there leaves the line out), where the last ends, and the comments
    // between them, which a sender does not send.
    const char* begin = nullptr;
    const char* end = nullptr;
    bool tape_mark = false;
    std::size_t comments_inside = 0;
    std::size_t comments_pending = 0;
    program_reader::for_each_token(line, [&](const program_reader::Token& t) {
      if (t.kind == program_reader::TokenKind::Comment) {
        // Held as pending until another piece follows. A trailing comment lies outside begin to
        // end, so subtracting it would make the byte count too small.
        if (begin) comments_pending += t.written.size();
        return;
      }
      if (!begin) {
        begin = t.written.data();
        tape_mark = t.kind == program_reader::TokenKind::Percent;
      }
      end = t.written.data() + t.written.size();
      comments_inside += comments_pending;
      comments_pending = 0;
    });
    if (!begin || tape_mark) return;
    const std::size_t sent = static_cast<std::size_t>(end - begin) - comments_inside;
    // Zero-based, and the index of this line in line_end_times; the lines that returned above use
    // up no index.
    const std::size_t index = counted_++;

    std::array<std::optional<float>, 3> axes;
    float i_word = 0.0f;
    float j_word = 0.0f;
    bool dwell_line = false;
    float dwell = 0.0f;
    program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
      const std::optional<float> value = word.read_float();
      // A word without a readable value is passed over, and the rest of the line still takes
      // effect.
      if (!value) return;
      const struct {
        char letter;
        float value;
      } w{word.letter, *value};
      switch (w.letter) {
        case 'F':
          // Converted at once with the units in force at this word, so F10 after G20 is stored as
          // 254 mm/min. Axis and offset words stay raw until move() scales them.
          feed_ = scale_ * w.value;
          break;
        case 'G': {
          const float g = std::round(w.value);
          if (g == 0.0f || g == 1.0f || g == 2.0f || g == 3.0f) {
            mode_ = static_cast<int>(g);
          } else if (g == 4.0f) {
            dwell_line = true;
            // Clears the dwell, so only words after G4 set it: "P2 G4" waits 0 s.
            dwell = 0.0f;
          } else if (g == 20.0f) {
            scale_ = core_types::units::kMillimetresPerInch<float>;
          } else if (g == 21.0f) {
            scale_ = 1.0f;
          } else if (g == 90.0f) {
            relative_ = false;
          } else if (g == 91.0f) {
            relative_ = true;
          }
          break;
        }
        case 'P':
        case 'S':
        case 'X':
          // After G4 an X is seconds, not a position, and is not scaled by the units: "G4 X3"
          // waits 3 s and moves nothing.
          if (dwell_line) {
            dwell = w.value;
          } else if (w.letter == 'X') {
            axes[0] = w.value;
          }
          break;
        case 'Y': axes[1] = w.value; break;
        case 'Z': axes[2] = w.value; break;
        case 'I': i_word = w.value; break;
        case 'J': j_word = w.value; break;
        default: break;
      }
    });

    // The extra byte is the line end: "G4 P2" costs 6 bytes, about 0.0005 s at 11520 bytes/s.
    const float transfer = stream_rate_ ? static_cast<float>(sent + 1) / *stream_rate_ : 0.0f;
    if (dwell_line) {
      MotionSegment s;
      s.line = index;
      s.dwell = std::max(dwell, 0.0f);
      s.transfer = transfer;
      segments_.push_back(s);
      return;
    }
    if (axes[0] || axes[1] || axes[2]) {
      move(index, axes, i_word, j_word, transfer);
      return;
    }
    // A line without move or dwell makes no segment, so its transfer time is charged to the
    // segment before it. Ahead of the first segment there is nothing to charge.
    if (!segments_.empty()) segments_.back().transfer += transfer;
  }

  std::size_t counted() const { return counted_; }
  std::vector<MotionSegment>& segments() { return segments_; }

 private:
  void move(std::size_t index, const std::array<std::optional<float>, 3>& axes, float i_word, float j_word,
            float transfer) {
    std::array<float, 3> target = position_;
    for (int axis = 0; axis < 3; ++axis) {
      if (!axes[axis]) continue;
      target[axis] = relative_ ? position_[axis] + scale_ * *axes[axis] : scale_ * *axes[axis];
    }
    const std::array<float, 3> d{target[0] - position_[0], target[1] - position_[1], target[2] - position_[2]};
    const float chord = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float length = chord;
    if (mode_ == 2 || mode_ == 3) {
      const float i = scale_ * i_word;
      const float j = scale_ * j_word;
      const float radius = std::hypot(i, j);
      float planar = 0.0f;
      // Without a usable I/J offset, as when only R is given, the arc counts as its straight
      // chord.
      if (radius < 1e-6f) {
        planar = std::hypot(d[0], d[1]);
      } else {
        // 0 - j rather than -j: a zero offset must not turn into -0, which
        // would put the start angle at -pi and make a full circle of nothing.
        const float a0 = std::atan2(0.0f - j, 0.0f - i);
        const float a1 = std::atan2(d[1] - j, d[0] - i);
        // The sweep is forced to be negative for G2 and positive for G3. When start and end
        // coincide it is 0 and becomes a whole turn: X0 Y0 I10 gives 2 pi times 10, or 62.83 mm.
        float sweep = a1 - a0;
        if (mode_ == 2) {
          if (!(sweep < -1e-6f)) sweep -= kTwoPi;
        } else if (!(sweep > 1e-6f)) {
          sweep += kTwoPi;
        }
        planar = std::abs(sweep) * radius;
      }
      length = std::hypot(planar, d[2]);
    }
    // Written as a negation so that a NaN length is dropped too.
    if (!(length >= 1e-6f)) return;

    // The direction is that of the chord, for arcs as well; the axis limits and the junction angle
    // both rest on it.
    const float inv = 1.0f / std::max(chord, 1e-6f);
    const std::array<float, 3> u{d[0] * inv, d[1] * inv, d[2] * inv};
    const float rate = axis_limited(limits_.max_rate, u);
    const float speed = mode_ == 0 ? rate : std::min(feed_, rate);
    // The floor of 1 keeps the divisions by acceleration in segment_time finite when a limit is
    // zero.
    const float acceleration = std::max(axis_limited(limits_.acceleration, u), 1.0f);

    float junction = 0.0f;
    // The first segment, and any move after a dwell, keeps a junction speed of 0 and starts from
    // rest.
    if (!segments_.empty() && segments_.back().length > 0.0f) {
      const MotionSegment& p = segments_.back();
      const float c = p.direction[0] * u[0] + p.direction[1] * u[1] + p.direction[2] * u[2];
      if (c < -0.999999f) {
        junction = 0.0f;
      } else if (c > 0.999999f) {
        junction = kInfinity;
      } else {
        // c is the cosine of the turn, so sigma is the cosine of half of it. A right angle has
        // sigma 0.707; with 200 mm/s² and 0.01 mm the corner is taken at about 2.2 mm/s.
        const float sigma = std::sqrt(std::max(0.5f * (1.0f + c), 0.0f));
        junction = std::sqrt(std::min(p.acceleration, acceleration) * junction_deviation_ * sigma /
                             std::max(1.0f - sigma, 1e-6f));
      }
      // Also turns the infinite limit of a straight continuation into a finite one. The segment's
      // own nominal speed is applied in plan_entry_speeds.
      junction = std::min(junction, p.nominal_speed);
    }

    MotionSegment s;
    s.line = index;
    s.length = length;
    s.direction = u;
    s.nominal_speed = speed / 60.0f;
    s.acceleration = acceleration;
    s.junction_limit = junction;
    s.transfer = transfer;
    segments_.push_back(s);
    position_ = target;
  }

  const MachineLimits& limits_;
  const float junction_deviation_;
  const std::optional<float> stream_rate_;
  std::array<float, 3> position_{};
  float feed_ = 1000.0f;
  float scale_ = 1.0f;
  bool relative_ = false;
  int mode_ = 0;
  std::size_t counted_ = 0;
  std::vector<MotionSegment> segments_;
};

// --- planning and timing --------------------------------------------------------

// Entry speeds: limited by each junction and nominal speed, by what can be
// braked to the next entry speed (the machine stops after the last move) and
// within the look-ahead window, and by what can be reached from the entry
// speed before.
std::vector<float> plan_entry_speeds(const std::vector<MotionSegment>& segments, std::size_t look_ahead) {
  const std::size_t n = segments.size();
  // Summed in double because the windows below are small differences between large running totals.
  std::vector<double> prefix(n + 1, 0.0);
  for (std::size_t k = 0; k < n; ++k) prefix[k + 1] = prefix[k] + segments[k].length;

  std::vector<float> v(n, 0.0f);
  float next = 0.0f;
  for (std::size_t k = n; k-- > 0;) {
    const MotionSegment& s = segments[k];
    if (s.length > 0.0f) {
      // The path covered by this and the following segments, look_ahead in all. The machine must
      // be able to stop within it: 15 moves of 0.01 mm at 200 mm/s² allow only about 7.7 mm/s,
      // whatever the feed.
      const float window = static_cast<float>(prefix[std::min(k + look_ahead, n)] - prefix[k]);
      const float brake = std::sqrt(next * next + 2.0f * s.acceleration * s.length);
      const float reach = std::sqrt(2.0f * s.acceleration * window);
      v[k] = std::max(0.0f, std::min({std::min(s.junction_limit, s.nominal_speed), brake, reach}));
    } else {
      v[k] = 0.0f;
    }
    next = v[k];
  }
  // Must follow the backward pass. Where it lowers an entry speed, the new value is still no less
  // than the one before, so the braking limits already met stay met.
  for (std::size_t k = 1; k < n; ++k) {
    const MotionSegment& before = segments[k - 1];
    v[k] = std::min(v[k], std::sqrt(v[k - 1] * v[k - 1] + 2.0f * before.acceleration * before.length));
  }
  return v;
}

// Speeds up, cruises and brakes. 100 mm at 50 mm/s and 200 mm/s² from rest to rest uses 6.25 mm
// for each ramp: 0.25 + 1.75 + 0.25 = 2.25 s.
float segment_time(const MotionSegment& s, float entry, float exit) {
  float t = 0.0f;
  if (s.length > 0.0f) {
    const float a = s.acceleration;
    const float vn = std::max(s.nominal_speed, 0.001f);
    const float vi = std::min(entry, vn);
    const float vo = std::min(exit, vn);
    const float da = (vn * vn - vi * vi) / (2.0f * a);
    const float dd = (vn * vn - vo * vo) / (2.0f * a);
    if (da + dd > s.length) {
      // Too short to reach the nominal speed, so the two ramps meet at a lower peak. 5 mm at 200
      // mm/s² from rest to rest peaks at 31.6 mm/s and takes 0.316 s.
      const float vp = std::sqrt(std::max((2.0f * a * s.length + vi * vi + vo * vo) / 2.0f, 0.0f));
      t = (std::max(vp - vi, 0.0f) + std::max(vp - vo, 0.0f)) / a;
    } else {
      t = (vn - vi) / a + (vn - vo) / a + (s.length - da - dd) / vn;
    }
  }
  // Motion and transfer overlap, so the longer one counts, not the sum.
  return std::max(t + s.dwell, s.transfer);
}

}  // namespace

JobTimeEstimate estimate_job_time(std::string_view gcode, const MachineLimits& limits) {
  Reader reader(limits);
  program_reader::for_each_line(gcode, [&](std::string_view line) { reader.read_line(line); });

  const std::vector<MotionSegment>& segments = reader.segments();
  // A look-ahead of 0 would make every window empty and force a stop before each move, hence at
  // least 1.
  const std::vector<float> entry = plan_entry_speeds(segments, std::max<std::size_t>(limits.planner_blocks, 1));

  JobTimeEstimate result;
  result.line_end_times.assign(reader.counted(), 0.0f);
  double total = 0.0;
  std::size_t next_unset = 0;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    const float exit = k + 1 < segments.size() ? entry[k + 1] : 0.0f;
    const double before = total;
    total += segment_time(segments[k], entry[k], exit);
    if (result.line_end_times.empty()) continue;
    const std::size_t line = std::min(segments[k].line, result.line_end_times.size() - 1);
    // Lines skipped since the last segment ended when that segment did, so they get the total from
    // before this one.
    for (; next_unset < line; ++next_unset) result.line_end_times[next_unset] = static_cast<float>(before);
    result.line_end_times[line] = static_cast<float>(total);
    next_unset = std::max(next_unset, line + 1);
  }
  for (; next_unset < result.line_end_times.size(); ++next_unset) {
    result.line_end_times[next_unset] = static_cast<float>(total);
  }
  result.total_seconds = static_cast<float>(total);
  return result;
}

// --- duration text ----------------------------------------------------------------

namespace {
std::string count_text(std::uint64_t n) {
  // Room for the 20 digits of the largest 64-bit count; to_chars writes no terminator, so the
  // string is built from the end pointer.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}
}  // namespace

std::string format_duration(float seconds) {
  // Capped where the count would overflow, some 584 billion years.
  constexpr double kMaxSeconds = 1.8e19;
  if (std::isnan(seconds) || (std::isinf(seconds) && seconds > 0.0f)) return std::string(kNoDuration);
  const double s = seconds < 0.0f ? 0.0 : std::min<double>(seconds, kMaxSeconds);
  // Rounded before the unit is chosen, so 59.6 becomes 60 and shows as "1 min", not "60 s".
  const std::uint64_t n = static_cast<std::uint64_t>(std::round(s));
  if (n < 60) return count_text(n) + " s";
  if (n < 3600) return count_text((n + 30) / 60) + " min";
  // Minutes and hours both come from n + 30, so a carry reaches both: 7170 s gives minute 0 and
  // hour 2, shown as "2 h 00 min".
  const std::uint64_t minutes = ((n + 30) / 60) % 60;
  return count_text((n + 30) / 3600) + " h " + (minutes < 10 ? "0" : "") + count_text(minutes) + " min";
}

}  // namespace core::gcode::time_estimate

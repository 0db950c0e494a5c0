#pragma once
// The simulator's move records and the records a background load shares
// with the interface thread. Lengths are project units held as 32-bit
// floats.

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace app::sim {

using Vec3 = std::array<float, 3>;

// What one straight move of the simulator is. Every kind but Rapid cuts.
enum class SimMoveKind : std::uint8_t { Rapid = 0, Linear = 1, ArcCw = 2, ArcCcw = 3, LinearZ = 4 };

inline bool is_cutting(SimMoveKind kind) { return kind != SimMoveKind::Rapid; }

// The cone of a V-bit or tapered ball-nose cutter.
struct SimVbit {
  float angle = 90.0f;  // included angle, degrees
  float tip = 0.0f;
  float max_diameter = 90.0f;
  bool ball_tip = false;
  bool operator==(const SimVbit&) const = default;
};

// The pass of a pocket toolpath that a move belongs to. Numbers and levels
// are held in 32 bits (larger ones read as the largest): a load holds
// millions of moves, and every byte of a move is paid for millions of times.
struct PocketPass {
  std::uint8_t pass_strategy = 0;  // 0 offset pocket, 1 zigzag pocket
  std::uint8_t pass_kind = 0;  // 0 clearing, 1 interior offset, 2 finishing, 3 finishing of a hole
  std::uint32_t pass_number = 0;
  bool operator==(const PocketPass&) const = default;
};

// An optional value of a move held in the value's own bytes: a value no
// move carries stands for none (`Blank` gives it and recognises it), so
// the flag of std::optional and its padding are not paid for millions of
// times. It reads and writes as std::optional; setting the blank value
// itself leaves it empty.
template <class T, class Blank>
class PackedOptional {
 public:
  constexpr PackedOptional() noexcept : value_(Blank::value()) {}
  constexpr PackedOptional(std::nullopt_t) noexcept : value_(Blank::value()) {}
  constexpr PackedOptional(const T& value) : value_(value) {}
  template <class U>
    requires(std::is_convertible_v<const U&, T> && !std::is_same_v<std::remove_cvref_t<U>, T>)
  constexpr PackedOptional(const U& value) : value_(static_cast<T>(value)) {}
  constexpr PackedOptional(const std::optional<T>& value) : value_(value ? *value : Blank::value()) {}

  constexpr operator std::optional<T>() const { return has_value() ? std::optional<T>(value_) : std::nullopt; }

  constexpr bool has_value() const { return !Blank::is_blank(value_); }
  constexpr explicit operator bool() const { return has_value(); }
  constexpr const T& operator*() const { return value_; }
  constexpr T& operator*() { return value_; }
  constexpr const T* operator->() const { return &value_; }
  constexpr T* operator->() { return &value_; }
  template <class U>
  constexpr T value_or(U&& fallback) const {
    return has_value() ? value_ : static_cast<T>(std::forward<U>(fallback));
  }
  constexpr void reset() { value_ = Blank::value(); }

  // Equal values first: a blank value never equals a held one (its NaN
  // or its blank field differs), so only two blanks need the blank test.
  friend constexpr bool operator==(const PackedOptional& a, const PackedOptional& b) {
    return a.value_ == b.value_ || (!a.has_value() && !b.has_value());
  }
  friend constexpr bool operator==(const PackedOptional& a, std::nullopt_t) { return !a.has_value(); }
  template <class U>
  friend constexpr bool operator==(const PackedOptional& a, const std::optional<U>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || a.value_ == *b;
  }
  template <class U>
    requires(!std::is_same_v<U, PackedOptional> && !std::is_same_v<U, std::nullopt_t>)
  friend constexpr bool operator==(const PackedOptional& a, const U& b) {
    return a.has_value() && a.value_ == b;
  }

 private:
  T value_;
};

// NaN is no size or power.
struct BlankFloat {
  static constexpr float value() { return std::numeric_limits<float>::quiet_NaN(); }
  static constexpr bool is_blank(float v) { return !(v == v); }
};
// A cone with no angle.
struct BlankVbit {
  static constexpr SimVbit value() { return SimVbit{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, false}; }
  static constexpr bool is_blank(const SimVbit& v) { return !(v.angle == v.angle); }
};
// A pass of no strategy.
struct BlankPocketPass {
  static constexpr std::uint8_t kNoStrategy = 0xff;
  static constexpr PocketPass value() { return PocketPass{kNoStrategy, 0, 0}; }
  static constexpr bool is_blank(const PocketPass& p) { return p.pass_strategy == kNoStrategy; }
};

struct ToolpathSegment {
  std::optional<std::uint32_t> contour_level;
  PackedOptional<float, BlankFloat> ball_diameter;
  std::optional<std::uint32_t> spindle;
  PackedOptional<float, BlankFloat> fill_power;
  PackedOptional<PocketPass, BlankPocketPass> pocket_pass;
  PackedOptional<SimVbit, BlankVbit> vbit;
  Vec3 start{0.0f, 0.0f, 0.0f};
  Vec3 end{0.0f, 0.0f, 0.0f};
  float feed = 1000.0f;
  float tool_diameter = 3.175f;
  bool hole = false;
  bool laser_line = false;
  SimMoveKind kind = SimMoveKind::Rapid;

  // The 3D distance from start to end.
  float length() const;
  bool operator==(const ToolpathSegment&) const = default;
};

// Shared immutable lists: copies of a record share one list.
using SegmentList = std::shared_ptr<const std::vector<ToolpathSegment>>;
SegmentList make_segment_list(std::vector<ToolpathSegment> segments = {});

// The result of a load that got as far as something to show.
struct SimulatorLoadSuccess {
  std::vector<ToolpathSegment> segments;
  std::vector<std::string> keep_out_warnings;
  std::optional<float> job_estimate;
  Vec3 bounds_min{-50.0f, -50.0f, 0.0f};
  Vec3 bounds_max{50.0f, 50.0f, 10.0f};
  std::uint32_t max_spindle = 0;
  float laser_power_reference = 0.0f;
  bool raster_preview = false;
  bool spindle_varies = false;
  std::vector<Vec3> drill_points;
  std::optional<std::string> loaded_label;
  std::optional<std::array<float, 4>> raster_backdrop_bounds;  // x0, y0, x1, y1
  float stock_top_z = 0.0f;
  bool project_is_inch = false;
};

struct NothingToShow {
  bool operator==(const NothingToShow&) const = default;
};
struct LoadError {
  std::string message;
};
using SimulatorLoadResult = std::variant<NothingToShow, LoadError, SimulatorLoadSuccess>;

// The state one load shares between the interface and its thread. Only
// small values are copied in and out under the lock.
struct SimulatorLoadJobState {
  std::string status = "Starting\u2026";
  std::optional<SimulatorLoadResult> result;  // none: still running
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  float progress = 0.0f;
};

struct SimulatorLoadJob {
  std::mutex mutex;
  SimulatorLoadJobState state;
};
using SharedLoadJob = std::shared_ptr<SimulatorLoadJob>;
SharedLoadJob make_load_job();

// Sets the status text and the progress clamped to 0..1 (NaN reads 0).
void simulator_job_progress(SimulatorLoadJob& job, std::string_view text, float fraction);
bool simulator_load_cancelled(SimulatorLoadJob& job);
// Stores the result, replacing any earlier one.
void simulator_job_finish(SimulatorLoadJob& job, SimulatorLoadResult result);

// What the material-removal pane reads of a load.
struct SimulatorLoadedSegments {
  std::optional<std::string> loaded_label;
  std::optional<float> job_estimate;
  SegmentList segments = make_segment_list();
  std::uint64_t generation = 0;
};

// The distance scale of the calling thread's parse: 1 for millimetres,
// 1/25.4 for inches. Each thread has its own, starting at 1.
float sim_unit_scale();
inline constexpr float kInchScale = 0.03937008f;

// Sets the calling thread's scale for its lifetime and puts the former one
// back.
class ScopedSimUnitScale {
 public:
  explicit ScopedSimUnitScale(bool inch);
  ~ScopedSimUnitScale();
  ScopedSimUnitScale(const ScopedSimUnitScale&) = delete;
  ScopedSimUnitScale& operator=(const ScopedSimUnitScale&) = delete;

 private:
  float previous_;
};

// The shortest decimal text that reads back as the same float.
std::string float_text(float value);

// Saturating float to unsigned 32-bit: NaN and negatives give 0, values past
// the range its largest value.
std::uint32_t saturate_u32(double value);

}  // namespace app::sim

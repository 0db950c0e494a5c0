#pragma once
// The simulator's move records and the records a background load shares
// with the interface thread. Lengths are project units held as 32-bit
// floats.

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <atomic>
#include <cstdint>
#include <cstring>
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

#include "app/model/sim_state/move_list_memory.hpp"
#include "core_types/units.hpp"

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

// What a move carries besides its ends and kind. Long runs of moves share
// one set, so a list stores each set once (see SegmentStore).
struct MoveAttributes {
  std::optional<std::uint32_t> contour_level;
  PackedOptional<float, BlankFloat> ball_diameter;
  std::optional<std::uint32_t> spindle;
  PackedOptional<float, BlankFloat> fill_power;
  PackedOptional<PocketPass, BlankPocketPass> pocket_pass;
  PackedOptional<SimVbit, BlankVbit> vbit;
  float feed = 1000.0f;
  float tool_diameter = 3.175f;
  bool operator==(const MoveAttributes&) const = default;
};

// One move as callers see it: its attributes, ends, kind and flags.
struct ToolpathSegment : MoveAttributes {
  Vec3 start{0.0f, 0.0f, 0.0f};
  Vec3 end{0.0f, 0.0f, 0.0f};
  bool hole = false;
  bool laser_line = false;
  SimMoveKind kind = SimMoveKind::Rapid;

  // The 3D distance from start to end.
  float length() const;
  bool operator==(const ToolpathSegment&) const = default;
};

// One move as a list stores it: its end, kind and flags, and the index of
// its attribute set in the list's table. A move starts where the one
// before it ends, but for the few that do not (the move after an arc, the
// first of a list), which are flagged and whose starts a list keeps aside.
// A load writes millions of moves into fresh memory: 20 bytes a move, not
// the 84 of the full value.
struct PackedMove {
  static constexpr std::uint8_t kHole = 1;
  static constexpr std::uint8_t kLaserLine = 2;
  static constexpr std::uint8_t kOwnStart = 4;

  Vec3 end{0.0f, 0.0f, 0.0f};
  std::uint32_t attributes = 0;
  SimMoveKind kind = SimMoveKind::Rapid;
  std::uint8_t flags = 0;

  bool hole() const { return (flags & kHole) != 0; }
  bool laser_line() const { return (flags & kLaserLine) != 0; }
  // Its start is kept aside, not the end of the move before it.
  bool own_start() const { return (flags & kOwnStart) != 0; }
};

static_assert(sizeof(PackedMove) == 20, "every byte of a move is paid for millions of times");

// The start of a flagged move of a list and the move's index.
struct OwnStart {
  std::size_t index;
  Vec3 start;
};
using OwnStarts = std::vector<OwnStart>;

// The 3D distance from start to end.
float move_length(const Vec3& start, const Vec3& end);

std::uint8_t packed_move_flags(bool hole, bool laser_line);

// The packed moves of a list, in memory that a large list lets the next
// one have (see move_list_memory.hpp).
using MoveList = std::vector<PackedMove, MoveListAllocator<PackedMove>>;

// A list of moves that reads as a list of ToolpathSegment values. Each
// distinct attribute set is kept once in a table and every move holds its
// index there; a move's start is the end of the move before it, or one of
// the few kept aside. The load's own passes work on the packed moves and
// the tables directly.
class SegmentStore {
 public:
  class const_iterator {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = ToolpathSegment;
    using difference_type = std::ptrdiff_t;
    using reference = ToolpathSegment;

    const_iterator() = default;
    const_iterator(const SegmentStore* store, std::size_t index) : store_(store), index_(index) {}
    // At `index` with `own` kept-aside starts before it: stepping one move
    // at a time finds each start kept aside without a search.
    const_iterator(const SegmentStore* store, std::size_t index, std::size_t own)
        : store_(store), index_(index), own_(own), own_known_(true) {}
    ToolpathSegment operator*() const {
      return own_known_ ? store_->value_at(index_, own_) : (*store_)[index_];
    }
    ToolpathSegment operator[](difference_type n) const { return (*store_)[index_ + static_cast<std::size_t>(n)]; }
    const_iterator& operator++() {
      if (own_known_ && store_->moves_[index_].own_start()) ++own_;
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    const_iterator& operator--() {
      --index_;
      if (own_known_ && store_->moves_[index_].own_start()) --own_;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator before = *this;
      --*this;
      return before;
    }
    const_iterator& operator+=(difference_type n) {
      index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
      own_known_ = false;
      return *this;
    }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

   private:
    const SegmentStore* store_ = nullptr;
    std::size_t index_ = 0;
    std::size_t own_ = 0;
    bool own_known_ = false;
  };

  SegmentStore() = default;
  SegmentStore(std::initializer_list<ToolpathSegment> segments);
  SegmentStore(const std::vector<ToolpathSegment>& segments);  // NOLINT: lists are written as values

  std::size_t size() const { return moves_.size(); }
  bool empty() const { return moves_.empty(); }
  void reserve(std::size_t n) { moves_.reserve(n); }
  void clear();
  // Keeps the first n moves (n no more than the size).
  void shrink_to(std::size_t n);

  ToolpathSegment operator[](std::size_t i) const { return value_of(i, start_of(i)); }
  ToolpathSegment front() const { return (*this)[0]; }
  ToolpathSegment back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, size(), own_starts_.size()}; }

  void push_back(const ToolpathSegment& s) { append(s.start, pack(s)); }
  std::vector<ToolpathSegment> values() const { return {begin(), end()}; }

  // The start of move i: the end of the move before it, or its own.
  Vec3 start_of(std::size_t i) const {
    const PackedMove& m = moves_[i];
    if (!m.own_start()) return moves_[i - 1].end;
    return own_start_of(i);
  }
  // The 3D distance from the start of move i to its end.
  float length_of(std::size_t i) const { return move_length(start_of(i), moves_[i].end); }
  // The lengths of the moves up to `last`, summed in order.
  float path_length(std::size_t last = std::numeric_limits<std::size_t>::max()) const {
    float sum = 0.0f;
    for_each_move([&](std::size_t, const Vec3& start, const PackedMove& m) { sum += move_length(start, m.end); }, last);
    return sum;
  }
  // Calls each(index, start, move) for every move in order, up to `last`.
  template <class F>
  void for_each_move(F&& each, std::size_t last = std::numeric_limits<std::size_t>::max()) const {
    std::size_t own = 0;
    last = std::min(last, moves_.size());
    for (std::size_t i = 0; i < last; ++i) {
      const PackedMove& m = moves_[i];
      each(i, m.own_start() ? own_starts_[own++].start : moves_[i - 1].end, m);
    }
  }

  // Adds a move starting at `start`; its start is kept aside (and the
  // move flagged) unless it is the end of the last move to the bit.
  void append(const Vec3& start, PackedMove m) {
    if (moves_.empty() || std::memcmp(&start, &moves_.back().end, sizeof(Vec3)) != 0) return append_own(start, m);
    append_after(m);
  }
  // Adds a move that starts where the last one ends (not the first move).
  void append_after(PackedMove m) {
    m.flags = static_cast<std::uint8_t>(m.flags & ~PackedMove::kOwnStart);
    moves_.push_back(m);
  }
  // Drops the last move.
  void pop_back();

  // The same moves with the same values, however their sets are held.
  friend bool operator==(const SegmentStore& a, const SegmentStore& b);

  // The packed moves and their table.
  const MoveList& moves() const { return moves_; }
  MoveList& moves() { return moves_; }
  // The starts of the flagged moves, in the order of the list.
  const OwnStarts& own_starts() const { return own_starts_; }
  OwnStarts& own_starts() { return own_starts_; }
  const MoveAttributes& attributes(const PackedMove& m) const { return sets_[m.attributes]; }
  const MoveAttributes& attribute_set(std::uint32_t index) const { return sets_[index]; }
  std::size_t attribute_set_count() const { return sets_.size(); }
  // The index of the set, added to the table when it is new.
  std::uint32_t intern(const MoveAttributes& attributes);
  // Rewrites every set of the table in place, for a change made to all
  // moves alike. Sets that become identical stay apart; that is harmless.
  template <class F>
  void rewrite_attribute_sets(F&& rewrite) {
    for (MoveAttributes& set : sets_) rewrite(set);
    rebuild_index(sets_.size());
  }

 private:
  PackedMove pack(const ToolpathSegment& s);
  ToolpathSegment value_of(std::size_t i, const Vec3& start) const {
    const PackedMove& m = moves_[i];
    ToolpathSegment s;
    static_cast<MoveAttributes&>(s) = sets_[m.attributes];
    s.start = start;
    s.end = m.end;
    s.hole = m.hole();
    s.laser_line = m.laser_line();
    s.kind = m.kind;
    return s;
  }
  // Move i, with `own` kept-aside starts before it.
  ToolpathSegment value_at(std::size_t i, std::size_t own) const {
    return value_of(i, moves_[i].own_start() ? own_starts_[own].start : moves_[i - 1].end);
  }
  Vec3 own_start_of(std::size_t i) const;
  void append_own(const Vec3& start, PackedMove m);
  // Sizes the index for `room` sets and enters the table's sets.
  void rebuild_index(std::size_t room);

  MoveList moves_;
  OwnStarts own_starts_;
  std::vector<MoveAttributes> sets_;
  // Open addressing over the table: indices of sets, kEmptySlot for none.
  std::vector<std::uint32_t> slots_;
};

// Shared immutable lists: copies of a record share one list.
using SegmentList = std::shared_ptr<const SegmentStore>;
SegmentList make_segment_list(SegmentStore segments = {});

// The result of a load that got as far as something to show.
struct SimulatorLoadSuccess {
  SegmentStore segments;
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
inline constexpr float kInchScale = core_types::units::kInchesPerMillimetre<float>;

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

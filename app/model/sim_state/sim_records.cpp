/*
 * Holds a simulator's moves in compact form, along with small helpers for load jobs, units and
 * numbers. A move is packed to its end point, kind, flags and the index of an attribute set;
 * intern() keeps one copy of each distinct set and finds it through a hash table of indices.
 * Starts that are stored explicitly sit in a separate list sorted by move index, so whatever adds
 * or removes moves must keep that list in step. The load job functions take the job's mutex, while
 * the unit scale belongs to each thread.
 */
#include "app/model/sim_state/sim_records.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <limits>

namespace app::sim {

namespace {
// Each thread has its own scale and starts at 1; a scale set on one thread is not seen by work
// handed to another.
thread_local float t_unit_scale = 1.0f;
}  // namespace

float move_length(const Vec3& start, const Vec3& end) {
  const float dx = end[0] - start[0];
  const float dy = end[1] - start[1];
  const float dz = end[2] - start[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float ToolpathSegment::length() const { return move_length(start, end); }

std::uint8_t packed_move_flags(bool hole, bool laser_line) {
  return static_cast<std::uint8_t>((hole ? PackedMove::kHole : 0) | (laser_line ? PackedMove::kLaserLine : 0));
}

namespace {

// Marks a free slot; other slots hold an index into sets_.
constexpr std::uint32_t kEmptySlot = std::numeric_limits<std::uint32_t>::max();

std::uint32_t float_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The fields of a set as numbers, the same for identical sets.
template <class F>
void for_each_attribute_word(const MoveAttributes& a, F&& each) {
  // An absent value becomes 2^32, one more than 32 bits can hold, so "none" and 0 stay different
  // sets.
  each(a.contour_level ? std::uint64_t{*a.contour_level} : std::uint64_t{1} << 32);
  each(a.spindle ? std::uint64_t{*a.spindle} : std::uint64_t{1} << 32);
  each(float_bits(*a.ball_diameter));
  each(float_bits(*a.fill_power));
  const PocketPass& pass = *a.pocket_pass;
  // Each part has its own bits: the strategy from bit 0, the kind from bit 8, the number from bit
  // 16.
  each(std::uint64_t{pass.pass_strategy} | std::uint64_t{pass.pass_kind} << 8 | std::uint64_t{pass.pass_number} << 16);
  const SimVbit& cone = *a.vbit;
  each(float_bits(cone.angle) | std::uint64_t{float_bits(cone.tip)} << 32);
  each(float_bits(cone.max_diameter) | std::uint64_t{cone.ball_tip} << 32);
  each(float_bits(a.feed) | std::uint64_t{float_bits(a.tool_diameter)} << 32);
}

std::uint64_t attributes_hash(const MoveAttributes& a) {
  std::uint64_t h = 0x9e3779b97f4a7c15ull;
  for_each_attribute_word(a, [&](std::uint64_t word) {
    h ^= word;
    h *= 0xbf58476d1ce4e5b9ull;
    // The table looks only at the low bits of the hash, so the high bits are folded down into them
    // after each multiplication.
    h ^= h >> 29;
  });
  return h;
}

// Sets that are the same to the last bit: a list keeps one of each. (Not
// ==, which takes a signed zero for zero and a NaN for unequal.) The words
// stand for the fields one to one.
std::array<std::uint64_t, 8> attribute_words(const MoveAttributes& a) {
  // The size must match the number of each() calls in for_each_attribute_word; one more word there
  // without a larger array would write past its end.
  std::array<std::uint64_t, 8> words{};
  std::size_t at = 0;
  for_each_attribute_word(a, [&](std::uint64_t word) { words[at++] = word; });
  return words;
}

bool identical_attributes(const MoveAttributes& a, const MoveAttributes& b) {
  return attribute_words(a) == attribute_words(b);
}

}  // namespace

SegmentStore::SegmentStore(std::initializer_list<ToolpathSegment> segments) {
  moves_.reserve(segments.size());
  for (const ToolpathSegment& s : segments) push_back(s);
}

SegmentStore::SegmentStore(const std::vector<ToolpathSegment>& segments) {
  moves_.reserve(segments.size());
  for (const ToolpathSegment& s : segments) push_back(s);
}

// The four parts go together: moves point into sets_ by index, own_starts_ points at moves by
// position, and slots_ points into sets_. The next intern() builds a new table.
void SegmentStore::clear() {
  moves_.clear();
  own_starts_.clear();
  sets_.clear();
  slots_.clear();
}

bool operator==(const SegmentStore& a, const SegmentStore& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Compares the moves as read back, not as packed, since two lists may have numbered the same
    // sets in a different order.
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

void SegmentStore::shrink_to(std::size_t n) {
  // Never grows the list. The attribute sets stay, even those no remaining move uses, so the
  // indices held by the moves remain valid.
  moves_.resize(std::min(n, moves_.size()));
  while (!own_starts_.empty() && own_starts_.back().index >= moves_.size()) own_starts_.pop_back();
}

void SegmentStore::append_own(const Vec3& start, PackedMove m) {
  m.flags = static_cast<std::uint8_t>(m.flags | PackedMove::kOwnStart);
  // The size before the push is the new move's index. Recording it at the end keeps own_starts_
  // sorted, which own_start_of() needs for its binary search.
  own_starts_.push_back({moves_.size(), start});
  moves_.push_back(m);
}

// The list must not be empty. The flag is read before the move goes, as it alone tells whether a
// start has to go too.
void SegmentStore::pop_back() {
  if (moves_.back().own_start()) own_starts_.pop_back();
  moves_.pop_back();
}

Vec3 SegmentStore::own_start_of(std::size_t i) const {
  // The last move's is the one most looked for while a list is written.
  if (!own_starts_.empty() && own_starts_.back().index == i) return own_starts_.back().start;
  // Move i must have a start of its own: the result is used without a check, so for another move
  // it would be a later move's start or past the end.
  const auto found = std::lower_bound(own_starts_.begin(), own_starts_.end(), i,
                                      [](const OwnStart& own, std::size_t index) { return own.index < index; });
  return found->start;
}

// The start is not kept here; append_own() stores one and sets its flag for moves that need it.
PackedMove SegmentStore::pack(const ToolpathSegment& s) {
  PackedMove m;
  m.end = s.end;
  m.attributes = intern(s);
  m.kind = s.kind;
  m.flags = packed_move_flags(s.hole, s.laser_line);
  return m;
}

std::uint32_t SegmentStore::intern(const MoveAttributes& attributes) {
  // Keeps the table at most half full, so the search below always meets a free slot and ends.
  // Sixteen slots serve 8 sets; the ninth needs 18 and doubles the table to 32.
  if ((sets_.size() + 1) * 2 > slots_.size()) rebuild_index(sets_.size() + 1);
  const std::size_t mask = slots_.size() - 1;
  // Starts at the hash's slot and steps on, wrapping at the end, until it finds the same set or a
  // free slot. The mask works because the size is a power of two.
  for (std::size_t at = attributes_hash(attributes) & mask;; at = (at + 1) & mask) {
    const std::uint32_t held = slots_[at];
    if (held == kEmptySlot) {
      // A list of more sets than 32 bits can count would not fit in memory.
      const auto index = static_cast<std::uint32_t>(sets_.size());
      sets_.push_back(attributes);
      slots_[at] = index;
      return index;
    }
    if (identical_attributes(sets_[held], attributes)) return held;
  }
}

void SegmentStore::rebuild_index(std::size_t room) {
  std::size_t n = 16;
  while (room * 2 > n) n *= 2;
  slots_.assign(n, kEmptySlot);
  const std::size_t mask = n - 1;
  for (std::uint32_t index = 0; index < sets_.size(); ++index) {
    std::size_t at = attributes_hash(sets_[index]) & mask;
    while (slots_[at] != kEmptySlot && !identical_attributes(sets_[slots_[at]], sets_[index])) at = (at + 1) & mask;
    // A set identical to an earlier one gets no slot, so the lowest index is the one found.
    if (slots_[at] == kEmptySlot) slots_[at] = index;
  }
}

// The list is const from here on, so holders on several threads can read it without a lock and
// tell lists apart by pointer.
SegmentList make_segment_list(SegmentStore segments) {
  return std::make_shared<const SegmentStore>(std::move(segments));
}

SharedLoadJob make_load_job() { return std::make_shared<SimulatorLoadJob>(); }

void simulator_job_progress(SimulatorLoadJob& job, std::string_view text, float fraction) {
  // std::clamp passes NaN through, so it is turned into 0 first.
  const float clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  std::lock_guard lock(job.mutex);
  job.state.status.assign(text);
  job.state.progress = clamped;
}

// The lock covers the `cancel` pointer in the job's state; the flag behind it is read by its own
// load().
bool simulator_load_cancelled(SimulatorLoadJob& job) {
  std::lock_guard lock(job.mutex);
  return job.state.cancel->load();
}

void simulator_job_finish(SimulatorLoadJob& job, SimulatorLoadResult result) {
  std::lock_guard lock(job.mutex);
  job.state.result = std::move(result);
}

float sim_unit_scale() { return t_unit_scale; }

// Scopes may nest: each puts back the scale it found. It must end on the thread that began it,
// since the scale is per thread.
ScopedSimUnitScale::ScopedSimUnitScale(bool inch) : previous_(t_unit_scale) {
  t_unit_scale = inch ? kInchScale : 1.0f;
}

ScopedSimUnitScale::~ScopedSimUnitScale() { t_unit_scale = previous_; }

std::string float_text(float value) {
  if (!std::isfinite(value)) return "0";
  char buffer[32];
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // float: 0.1f becomes "0.1", not its longer exact value.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

// Cuts the fraction off, so 3.9 gives 3. NaN and negative values give 0 and large ones the
// maximum, because casting them directly would be undefined.
std::uint32_t saturate_u32(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace app::sim

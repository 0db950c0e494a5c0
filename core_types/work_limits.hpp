#pragma once
// How much work one request may ask for. Several inputs of a project (a
// count, a step, a coordinate) set how long a generator runs and how much
// memory it takes; a file or a slip of the keyboard can ask for years of
// work. Each such input has a named limit here, set so far above any real
// job that only a mistake reaches it. Generators estimate the count from
// their inputs before they start and, above the limit, do nothing and say
// what was refused and why in one sentence (`too_much_work`), which the
// G-code layer writes as a comment line "(Skipped: ...)".

#include <cstdint>
#include <string>
#include <string_view>

namespace core_types::work_limits {

// Lines of one toolpath body. A program of twenty million lines is several
// hundred megabytes, more than controllers and senders stream in a day's
// work; the bodies of real jobs stay below a few million.
inline constexpr std::uint64_t kMaxBodyLines = 20'000'000;

// Corners of one regular polygon: past a few hundred a polygon is a circle
// to any cutter, and at this many one a metre across keeps within 0.05 mm
// of its circle. The forms refuse more, a project read keeps no more, and
// the same cap bounds the polygon's fill; every side costs the drawing and
// every program made from it, so a polygon from a file with millions of
// sides would otherwise take hundreds of megabytes to open.
inline constexpr std::uint64_t kMaxPolygonSides = 10'000;

// Depth levels of one cut: 100,000 levels are 100 mm at a step of 0.001 mm,
// finer and deeper than any tool is stepped down.
inline constexpr std::uint64_t kMaxDepthLevels = 100'000;

// Copies nested on one sheet, over all parts.
inline constexpr std::uint64_t kMaxNestCopies = 10'000;

// Rings of one pocket: 100,000 rings at the finest step-over a tool is run
// with (a tenth of its diameter) clear a disc 10,000 diameters across.
inline constexpr std::uint64_t kMaxPocketRings = 100'000;

// Rows of one zigzag pocket: as many as the rings, for a strip as wide as
// that disc.
inline constexpr std::uint64_t kMaxPocketRows = 100'000;

// Holding tabs on one loop: a tab every 25 mm for 250 m of loop.
inline constexpr std::uint64_t kMaxTabsPerLoop = 10'000;

// Pieces the air-cut check of a V-carve body simulates; a piece is at least
// 1 mm of feed move, so this is 10 km of cutting.
inline constexpr std::uint64_t kMaxSimulatedPieces = 10'000'000;

// Characters of one text shape, line breaks included. A sign or a plaque
// holds a few hundred; a whole page engraved in one text is about 2,000
// (30 lines of 65). Every character is an outline the canvas strokes and
// every cut follows, so a text far past this is a pasted file, not a job.
inline constexpr std::uint64_t kMaxTextCharacters = 2'000;

// How far from the origin a shape or a move may reach, in millimetres: no
// machine has an axis of 100 m.
inline constexpr double kMachineReachMm = 100'000.0;

// The reach in the project unit (inches when `inch`).
double machine_reach(bool inch);

// Whether the coordinate lies further than the reach from the origin. Not a
// number is not: finding those is the number checks' work, not this one's.
bool is_beyond_machine_reach(double coordinate, bool inch);

// "this {what} would need more than {limit} {counted}, so check {advice}", the
// sentence of a refused request, e.g. "this pocket would need more than
// 100000 rings, so check the step-over".
std::string too_much_work(std::string_view what, std::uint64_t limit, std::string_view counted,
                          std::string_view advice);

// "this {what} reaches more than 100 m from the origin, so check {advice}".
std::string beyond_machine_reach(std::string_view what, std::string_view advice = "its coordinates");

// The reason as a sentence of its own: its first letter in capitals and a
// full stop after it.
std::string as_sentence(std::string_view reason);

}  // namespace core_types::work_limits

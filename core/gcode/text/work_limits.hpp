#pragma once
// Work refused before it starts (the limits are in core_types/work_limits):
// the comment line that says so, how to find it again in a body, and the
// estimates that generators check against the limits.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/shapes/shape.hpp"
#include "core_types/work_limits.hpp"

namespace core::gcode::work_limits {

using namespace core_types::work_limits;

// Opens every refusal line.
inline constexpr std::string_view kSkippedPrefix = "(Skipped: ";

// "(Skipped: {reason})\n", the reason cleaned so that it cannot end the
// comment early.
std::string skipped_line(std::string_view reason);

// The text followed by the refusal line, a line feed put between them when
// the text does not end with one.
std::string with_skipped_line(std::string_view text, std::string_view line);

// The reason of the first refusal line of the body (leading blanks allowed).
std::optional<std::string> skipped_reason(std::string_view body);

// Whether an X, Y, Z, I or J word of the body (its words as every reader of
// program text splits them, comments left out) holds a number further from
// 0 than the machine reach, in the body's unit, or one too large for a
// double.
bool body_reaches_beyond_machine(std::string_view body, bool inch);

// How many depth levels the finish depth and step down give (see
// multi_depth_functions::depth_levels), counted without making them;
// saturates instead of overflowing.
std::uint64_t depth_level_count(float finish_depth, float step_down);

// The refusal line of a cut with more than kMaxDepthLevels levels ("this
// {what} would need more than ..."); none when the levels are within it.
std::optional<std::string> depth_levels_refusal(float finish_depth, float step_down,
                                                std::string_view what = "cut");

// A depth setting of a cut and its name in the advice ("the depth").
struct DepthSetting {
  float depth;  // either sign: the cut reaches |depth| below the surface
  std::string_view name;
};

// The refusal line of a cut ("this {what} reaches more than 100 m from the
// origin, so check {the settings}") when one of its depth settings lies
// beyond the machine reach, naming every one that does; none when all are
// within it. A depth that is not a number or infinite is left to the number
// checks, which name it as invalid.
std::optional<std::string> depth_reach_refusal(std::string_view what, std::initializer_list<DepthSetting> settings,
                                               bool inch);

// The refusal line of a polygon whose corners, a line each at every one of
// the levels, come to more than kMaxBodyLines lines; none within it.
std::optional<std::string> polygon_lines_refusal(std::uint64_t sides, std::uint64_t levels);

// The refusal line of a shape that reaches beyond any machine or of a
// polygon of more than kMaxPolygonSides sides; none for any other shape.
std::optional<std::string> shape_refusal(const core::drawing::Shape& shape, bool inch);

}  // namespace core::gcode::work_limits

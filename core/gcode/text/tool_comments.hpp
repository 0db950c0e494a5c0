#pragma once
// The tool data a body carries in its comment lines, for the passes that
// simulate the cut (air-cut removal, ramps) and for saving, which turns the
// V-bit change marker into the post's tool change:
//   "(SIM_TOOL_DIAMETER={d})"                          a flat end mill
//   "(SIM_VBIT_ANGLE={a} TIP={t} MAX={d}[ BALL=1])"   a V-bit or tapered ball nose
//   "(Tool change — V-bit: {name})"                    where the V-bit takes over
// Numbers are written in their shortest form (as feeds are). These are the
// only functions that write or read these lines.

#include <optional>
#include <string>
#include <string_view>

namespace core::gcode::tool_comments {

struct ToolComment {
  enum class Kind { Flat, VBit, VbitChange };
  Kind kind = Kind::Flat;
  double diameter = 0.0;      // Flat: the cutter; VBit: its widest (MAX)
  double angle_deg = 0.0;     // VBit: the included angle
  double tip_diameter = 0.0;  // VBit: 0 for a tapered ball nose, whose TIP is not read
  bool ball = false;          // VBit: a tapered ball nose
  std::string tool_name;      // VbitChange: the V-bit's name as written
};

// The comment line of the tool, without a line feed. The numbers are the
// tool's floats; the tool name of a change marker is cleaned for a comment.
// Throws gcode::NonFiniteNumber for a NaN or an infinity, as every number
// writer does.
std::string write_tool_comment(const ToolComment& tool);

// The tool data of one line (blanks around it allowed); none for any other
// line and for a tool line with a number missing, negative or unreadable.
// A V-bit line needs ANGLE and MAX, and TIP unless it says BALL=1. A change
// marker's name is what follows the marker up to a closing ")".
std::optional<ToolComment> read_tool_comment(std::string_view line);

// Whether the line (blanks around it allowed) is one of the simulator's tool
// lines, read or not: it opens with "(SIM".
bool is_simulator_comment(std::string_view line);

}  // namespace core::gcode::tool_comments

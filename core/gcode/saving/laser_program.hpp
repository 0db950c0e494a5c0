#pragma once
// The program of a laser job: the definition's header with the laser kept
// off, each toolpath's body adapted to the controller, and the footer.
// Laser bodies already hold their power, feeds, passes and air assist, and
// most their laser on and off; here they lose their comments, have the
// laser switched where the body leaves it off for a burning move or on for
// a rapid (laser_body::switch_laser_for_burning_moves), get the scan-offset
// correction of raster engravings, have "M4 S…" turned into "M3 S…" where
// the controller reads M4 otherwise, go through the motion rewrite, have
// their numbers tidied, their power rescaled to the controller's S range
// and Marlin's inline flag added as the definition asks, and are compacted
// and numbered.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/text/post_processor_types.hpp"
#include "core_types/result.hpp"

namespace core::drawing {
class Drawing;
}

namespace core::gcode::format_toolpaths_for_saving {

// What a laser program is made for besides its toolpaths. Lengths are in
// the job's unit. `drawing` is the sheet the toolpaths' shapes belong to
// (the QR fills read it); `post` must outlive the job.
struct LaserProgramJob {
  const core::drawing::Drawing* drawing = nullptr;
  const post_processor::types::PostProcessor* post = nullptr;
  bool inch = false;
  std::string_view job_name;
  float home_x = 0.0f;
  float home_y = 0.0f;
  float home_z = 0.0f;
  float safe_z = 0.0f;
};

struct LaserProgram {
  std::string text;
  // Positions in the toolpath list of the toolpaths whose body had nothing
  // in it but comments and blank lines.
  std::vector<std::size_t> nothing_to_engrave;
  // Positions of the toolpaths whose body holds a refusal line (work too
  // large to finish, core/gcode/text/work_limits.hpp), with its reason.
  std::vector<std::pair<std::size_t, std::string>> refused;
};

// The program for the toolpaths in order: header lines (none that moves Z or
// changes tools, the laser switched off where the header would switch the
// spindle on), each body (from the QR fill, else the image engraving, else
// the stored body) with one empty unnumbered line between two bodies, then
// the footer without its laser-off command and without a line that repeats
// the last line written. Header and footer entries are cut into lines as
// the milling header is: "%" and program numbers take no line number.
// No toolpaths give header and footer. Refused, with the formatter's
// message, when the header or the footer expands past its bound
// (formatter::kMaxBlockBytes).
core_types::Result<LaserProgram> format_laser_program(std::span<const project_store::Toolpath> toolpaths,
                                                      const LaserProgramJob& job);

// The text of `format_laser_program`; empty when it is refused.
std::string format_multiple_laser_toolpaths(std::span<const project_store::Toolpath> toolpaths,
                                            const LaserProgramJob& job);

// "M4 S…" or "M04 S…" (after any indent, either case, blanks allowed before
// the S) as "M3 S…" with everything after the M4 kept; any other line as it
// is.
std::string rewrite_laser_line_m4_laser_on_to_m3(std::string_view line);

// The body steps after the motion rewrite, each line by line with a line
// feed after every line.
namespace laser_body {

// Power words without a fraction ("S1000.000" as "S1000") and axis and
// arc-centre words of a negative zero without the sign ("X-0.000" as
// "X0.000"). Words are split at single blanks.
std::string tidy_numbers(std::string_view body);

// Every S word as the same share of `full_scale` that it was of
// `max_power_value`: 3 decimals for a scale of 0 or 1, 1 up to 100, none
// above; "S0" for no power.
std::string rescale_power(std::string_view body, std::uint32_t max_power_value, std::uint32_t full_scale);

// The body with the laser switched on for its burning moves and never lit
// on a rapid: a body made as bare motion (a shape's cut rewritten for the
// laser) burns nothing on its own, and the footer never switches the laser
// off. A burning move is a G1, G2 or G3 (written or in force) with an X, Y,
// Z, I or J word while the power in force (its own S first) is above 0;
// before one that would find the laser off goes "M4" with dynamic power,
// else "M3", with "S0" when the move sets its own power, else the power in
// force. A rapid with such a word that would run with the laser on at a
// power above 0 gets "M5" before it; one at "S0" keeps the laser on at no
// power, as the bodies that switch the laser themselves write their
// travel. A body that leaves the laser on gets "M5" after its last move or
// laser-on line. Any other body comes back unchanged.
std::string switch_laser_for_burning_moves(std::string_view body, bool dynamic_power);

// Laser-on (M3, M03, M4, M04) and laser-off (M5, M05) lines without an I
// word get one: "M3 I S1000", "M5 I".
std::string add_inline_flag(std::string_view body);

}  // namespace laser_body

}  // namespace core::gcode::format_toolpaths_for_saving

#pragma once
// Reads the joined toolpath bodies of a load back into straight 3D moves.
// It knows the program's own body format: G0 to G3 with X, Y, Z, I, J, F and
// S words, the "(SIM_" tool and laser comments and the pass notes of the
// generators. It is no general G-code reader: no units, offsets, relative
// moves or cycles; whatever it does not know is ignored. Arcs become short
// straight pieces, and straight moves are merged while reading.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"

namespace app::sim {

// 0 to 3 for the first G word with digits, or none (also for G90 and the
// like, which hide later G words of the line).
std::optional<std::uint32_t> gcode_line_first_movement_type(std::string_view line);

// The words of a "(SIM_VBIT_ANGLE=" comment.
SimVbit parse_sim_vbit_comment(std::string_view text);

// A number word: an optional sign, digits, a decimal point and an exponent.
// None for anything else, for trailing text and for values beyond a float.
std::optional<float> parse_sim_float(std::string_view text);

// The pieces of one arc about `centre` (x, y) from start to end appended to
// `out`, each a copy of `attributes` with its own ends.
void append_arc_segments(SegmentStore& out, std::array<float, 2> centre, const Vec3& start,
                         const Vec3& end, bool clockwise, const PackedMove& attributes);

struct ParseProgress {
  SimulatorLoadJob* job = nullptr;  // none: nothing reported
  float base = 0.58f;
  float span = 0.42f;
};
inline constexpr std::uint64_t kProgressEveryLines = 8192;

struct ParsedBody {
  SegmentStore segments;
  std::uint32_t max_spindle = 0;
  bool ends_in_pocket = false;
};

// Reads the text under the calling thread's unit scale; `tool_diameter` is
// the cutter in force before any tool comment.
ParsedBody read_simulator_body(std::string_view text, float tool_diameter, ParseProgress progress = {});

// The whole parse of a load: reading, then contour classes (unless the text
// ended inside a pocket) and the display merges, then progress 1.
ParsedBody parse_simulator_segments(std::string_view text, bool project_is_inch, float tool_diameter,
                                    ParseProgress progress = {});
// The same for a text given in pieces, read one after another as one text
// (a line may run on from one piece into the next).
ParsedBody parse_simulator_segments(std::span<const std::string_view> pieces, bool project_is_inch,
                                    float tool_diameter, ParseProgress progress = {});

}  // namespace app::sim

#pragma once
// A reader of ASCII DXF text: two lines per group, a group code and its
// value. It gives the header's drawing units and the entities of the
// ENTITIES section with their groups as written; an old-style POLYLINE
// carries its VERTEX entities. Blocks, tables and objects are passed over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_types/result.hpp"

namespace app::importers::dxf_reader {

struct Group {
  int code = 0;
  std::string value;
  std::size_t line = 0;  // the line of the value in the text, from 1
};

// Why a group value does not read as a finite number: "is not a number",
// "is infinite" or "is too large to be read"; none when it reads. A value
// too small for a double reads as 0.
std::optional<std::string_view> number_problem(std::string_view text);

struct Entity {
  std::string kind;  // "LINE", "LWPOLYLINE", ...
  std::vector<Group> groups;
  std::vector<Entity> vertices;  // POLYLINE only: its VERTEX entities

  // The first value of the code as a number; `fallback` when absent or not
  // a finite number.
  double number(int code, double fallback = 0.0) const;
  // Every value of the code, as numbers, in order (unreadable ones as 0).
  std::vector<double> numbers(int code) const;
  // The first value of the code as a whole number.
  long integer(int code, long fallback = 0) const;
  bool has(int code) const;
};

struct DxfDrawing {
  std::optional<long> insunits;  // $INSUNITS, when the header sets it
  std::vector<Entity> entities;
};

// The drawing, or the reason (a sentence fragment without prefix) why the
// text is no DXF this reader understands.
core_types::Result<DxfDrawing> read_dxf_text(std::string_view text);

// The value of a non-rational B-spline of `degree` over `knots` at `t`
// (de Boor), for one coordinate of its control points.
double de_boor(int degree, const std::vector<double>& knots, const std::vector<double>& control, double t);

}  // namespace app::importers::dxf_reader

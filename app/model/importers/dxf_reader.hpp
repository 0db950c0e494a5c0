#pragma once
// A reader of ASCII DXF text: two lines per group, a group code and its
// value. It gives the header's drawing units and the entities of the
// ENTITIES section with their groups as written; an old-style POLYLINE
// carries its VERTEX entities. Blocks, tables and objects are passed over.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_types/result.hpp"

namespace app::importers::dxf_reader {

// A text that comes a piece at a time: each call appends the next piece
// to the buffer and says whether there was one; a failure ends the text
// with its message as the reason.
using TextPieces = std::function<core_types::Result<bool>(std::string& buffer)>;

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

// What a first pass over the text finds: the header's units and how many
// entities the ENTITIES section starts that are not vertices or sequence
// ends, each of which may make a shape.
struct DxfOutline {
  std::optional<long> insunits;  // $INSUNITS, when the header sets it
  std::size_t entities = 0;
};

// The outline of the text, or the reason (a sentence fragment without
// prefix) why the text is no DXF this reader understands. Nothing is kept
// of the groups read.
core_types::Result<DxfOutline> outline_dxf_text(std::string_view text);
core_types::Result<DxfOutline> outline_dxf_text(const TextPieces& pieces);

// Hands each entity of the ENTITIES section to `take` in order, vertices
// gathered into the old-style POLYLINE before them, one at a time: the
// entity is lent for the call only, so that no more than one (and the
// polyline being gathered) is held however long the text. Blocks, tables
// and objects are passed over. The same reason as outline_dxf_text's when
// the text does not read; entities before the fault have been handed on.
core_types::Status for_each_dxf_entity(std::string_view text, const std::function<void(const Entity&)>& take);
// The same over a text that comes a piece at a time: no more of it is held
// than the piece being read.
core_types::Status for_each_dxf_entity(const TextPieces& pieces, const std::function<void(const Entity&)>& take);

// The value of a non-rational B-spline of `degree` over `knots` at `t`
// (de Boor), for one coordinate of its control points.
double de_boor(int degree, const std::vector<double>& knots, const std::vector<double>& control, double t);

}  // namespace app::importers::dxf_reader

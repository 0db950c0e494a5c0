#pragma once
// The left toolbar's tools, as interface memory keeps the one to go back
// to.

#include <cstddef>
#include <cstdint>

namespace app::toolbar {

enum class Tool : std::uint8_t {
  square,
  circle,
  ellipse,
  polygon,
  star,
  polyline,
  arc,
  text,
  qr_code,
  fillet,
  vector_library,
  import_artwork,
  repeat_grid,
  repeat_circular,
  mirror,
  offset,
  nest,
  transform,
  node_edit,
  boolean_op,
  trim,
  measure,
  guideline,
  join_open_ends,
  join_line,
  join_snap,
  join_deform,
};
inline constexpr std::size_t kToolCount = 27;

}  // namespace app::toolbar

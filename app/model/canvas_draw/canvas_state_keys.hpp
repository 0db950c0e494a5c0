#pragma once
// Readers of the interface-memory slots the 2D canvas reads every frame
// (declared in canvas_slots.hpp), and the two under which it keeps its own
// state between frames. Each accessor takes the memory's lock for its own
// step and hands out a copy (or the shared handle stored); a missing slot
// reads as the default. Nothing here is saved.
//
// Lists of shape indices are indices into the active sheet's shapes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "core/shapes/font_type.hpp"

namespace app::canvas_draw {

using ui_memory::UiMemory;

// The font the text panel's picker hovers for one text shape; the canvas
// draws that shape in it.
struct EditTextFontHover {
  std::size_t shape_index = 0;
  core::fonts::FontType font;
};

// The four toolpath caches of a canvas and the toolpaths' warnings, as a
// background bake takes and returns them.
struct ToolpathPreviewCaches {
  std::unordered_map<std::string, CachedToolpathMesh> toolpath_mesh_cache;
  std::unordered_map<std::string, CachedLaserFillRegions> laser_fill_region_cache;
  std::unordered_map<std::uint64_t, std::shared_ptr<const TessellatedMesh>> chunk_mesh_cache;
  std::unordered_map<std::uint64_t, PreviewSegments> chunk_segment_cache;
  std::unordered_map<std::string, CachedToolpathWarnings> toolpath_warning_cache;
};

// A finished background toolpath-preview bake, waiting for the canvas.
struct ToolpathPreviewBakeDone {
  ToolpathPreviewCaches caches;
  std::uint64_t generation = 0;  // the cancel generation at the bake's start
};

// The slot the bake thread fills and the canvas empties. It holds at most
// one result; a newer one replaces an unread one.
struct PreviewBakeSlot {
  std::mutex mutex;
  std::optional<ToolpathPreviewBakeDone> done;
};

// The canvas state, shared and changed in place: the stored one, or a new
// empty one stored for the frames to come.
std::shared_ptr<GfxCanvas> canvas_instance(UiMemory& memory);

// The bake slot: the stored one, or a new empty one stored and returned.
std::shared_ptr<PreviewBakeSlot> preview_bake_slot(UiMemory& memory);

// Whether either font picker is hovering a font (the canvas then rebuilds
// its text meshes instead of reusing them).
bool font_hover_preview_active(const UiMemory& memory);

// A flag of the canvas; false when missing.
bool canvas_flag(const UiMemory& memory, const ui_memory::TypedId<bool>& slot);

// An index list, sorted and without repeats.
std::vector<std::size_t> shape_index_set(const UiMemory& memory,
                                         const ui_memory::TypedId<std::vector<std::size_t>>& slot);

// The previewed offset distance (0 without one).
double offset_preview_amount(const UiMemory& memory);

// The fillet panel's radius as typed, read as a number: 0 when missing,
// not a number or beyond the 32-bit range.
float fillet_radius_value(const UiMemory& memory);

// QR codes being placed: x, y, width, height each; none without.
using PreviewRect = std::array<float, 4>;
std::optional<std::vector<PreviewRect>> qr_code_preview_rects(const UiMemory& memory);

// The start point chosen on one shape's profile toolpath, and whether it
// lies in the middle of an edge; one value per shape.
std::optional<std::uint64_t> start_point_index(const UiMemory& memory, std::size_t shape_index);
void set_start_point_index(UiMemory& memory, std::size_t shape_index, std::uint64_t point_index);
std::optional<bool> start_point_mid_edge(const UiMemory& memory, std::size_t shape_index);
void set_start_point_mid_edge(UiMemory& memory, std::size_t shape_index, bool mid_edge);

// Whether a shape drag is in progress; none when nobody said.
std::optional<bool> shape_drag_state(const UiMemory& memory);

// Removes the drag's alignment guides, whatever they hold.
void remove_drag_alignment_guides(UiMemory& memory);

}  // namespace app::canvas_draw

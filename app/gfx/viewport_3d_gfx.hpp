#pragma once
// The 3D renderers of the program (lines and placed models), made once on
// the interface thread while the window's GL context is current, and the
// paint step of a model callback inside the interface's draw lists.

#include <map>
#include <memory>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim3d/line_sets.hpp"
#include "app/model/sim3d/model_draws.hpp"
#include "core_types/result.hpp"

namespace app::gfx::lines {
class LinesGpu;
}
namespace app::gfx::models {
class ModelsGpu;
}

namespace app::gfx::viewport_3d {

// One view's line buffers and what they hold.
struct OwnerLinesGpu {
  std::unique_ptr<lines::LinesGpu> gpu;
  sim3d::OwnerLines held;
};

struct Viewport3dResources {
  std::unique_ptr<lines::LinesGpu> lines;
  std::unique_ptr<models::ModelsGpu> models;
  std::map<sim3d::LineOwner, OwnerLinesGpu> line_owners;  // made on first use
};

// The renderers in use; empty until initialize_viewport_3d_gfx made them.
// Never destroyed: GL objects may only go while their context is current.
Viewport3dResources& resources();

// Makes both renderers, replacing earlier ones, then sets
// "viewport_3d_gfx_ready". A renderer that cannot be made leaves the flag
// unset and the resources empty, and its message is returned.
core_types::Status initialize_viewport_3d_gfx(ui_memory::UiMemory& memory);

// The framebuffer of the current paint: its size in pixels and the pixels
// per interface point.
struct PaintTarget {
  int width = 0;
  int height = 0;
  float pixels_per_point = 1.0f;
};

// Draws the call's models into its rectangle of the bound framebuffer:
// viewport and scissor on the rectangle (y flipped for GL), depth-tested.
// Nothing without the model renderer or on an empty rectangle.
void paint_models(const sim3d::ModelsCall& call, const PaintTarget& target);

// Draws a line callback into its rectangle of the bound framebuffer: the
// owner's set uploaded when its id changed, the highlight list every time,
// in the callback's passes. Nothing without the line renderer or on an
// empty rectangle.
void paint_lines(const sim3d::LinesCall& call, const PaintTarget& target);

}  // namespace app::gfx::viewport_3d

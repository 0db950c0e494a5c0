/*
 * Carries one canvas frame to the GPU in three steps: make_canvas_callback gathers the mesh,
 * serial and view, prepare_canvas_paint uploads what changed and writes the uniforms, and
 * paint_canvas draws or reuses the kept picture. Painting relies on the upload count and appended
 * chunks that preparing leaves in the shared resources, so prepare must run first with the same
 * callback. The upload note, shared with the canvas, carries word back about which scene the GPU
 * holds.
 */
#include "app/model/canvas_draw/canvas_paint.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ostream>
#include <string>

#include "app/model/canvas_draw/gpu_chunks.hpp"

namespace app::canvas_draw {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds to three decimals, so 1234567 ns reads "1.235". std::to_chars ignores the locale and
// writes no terminating zero, hence the string is built from the range.
std::string milliseconds(Clock::duration d) {
  const double ms = std::chrono::duration<double, std::milli>(d).count();
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, ms, std::chars_format::fixed, 3);
  return ec == std::errc{} ? std::string(buffer, end) : std::string("0.000");
}

}  // namespace

void initialize_gfx_resources(CallbackResources& resources, std::unique_ptr<CanvasGpu> gpu) {
  // The note is shared with the canvas that drew last, so it must be told before its resources are
  // replaced; it may have let go of vertices that only the old GPU side held.
  if (resources.canvas && resources.canvas->upload_note) {
    resources.canvas->upload_note->held_serial.reset();
    resources.canvas->upload_note->lost = true;
  }
  auto fresh = std::make_unique<GfxCanvasResources>();
  fresh->gpu = std::move(gpu);
  resources.canvas = std::move(fresh);
}

GfxCanvasCallback make_canvas_callback(const GfxCanvas& canvas, const GfxCoordinateTransformer& t) {
  GfxCanvasCallback cb;
  cb.cpu_mesh = canvas.cpu_mesh;
  cb.cpu_mesh_serial = canvas.cpu_mesh_serial;
  cb.upload_note = canvas.upload_note;
  cb.appended = canvas.cpu_mesh_appended;
  // Pixels per world unit: a material 200 wide shown 400 pixels wide gives 2. The material's width
  // and height must not be zero.
  const float sx = t.material_rect.width() / t.material_width;
  const float sy = t.material_rect.height() / t.material_height;
  const canvas::Point origin = t.transform_point({0.0f, 0.0f});
  cb.world_to_canvas = world_to_canvas_matrix(sx, sy, origin.x, origin.y);
  cb.viewport_size = {t.canvas_rect.width(), t.canvas_rect.height()};
  return cb;
}

void prepare_canvas_paint(const GfxCanvasCallback& cb, CallbackResources& resources, std::ostream* profile) {
  GfxCanvasResources* res = resources.canvas.get();
  if (!res || !res->gpu) return;
  const std::size_t verts = cb.cpu_mesh ? cb.cpu_mesh->vertex_count() : 0;
  const std::size_t idx = cb.cpu_mesh ? cb.cpu_mesh->index_count() : 0;
  // Tests for a different serial, not a larger one, so canvases sharing the resources need serials
  // that do not coincide. A fresh resource starts at 0, so a mesh with serial 0 counts as
  // uploaded.
  if (cb.cpu_mesh_serial != res->uploaded_serial) {
    const Clock::time_point start = Clock::now();
    // Both values are kept before they are overwritten, as the check for appended chunks needs the
    // state before this upload.
    const std::uint64_t serial_before = res->uploaded_serial;
    const std::uint64_t upload_before = res->uploads;
    const bool whole = res->gpu->update_buffers(cb.cpu_mesh ? *cb.cpu_mesh : GfxCpuMesh{});
    // Set even when parts were missing, so the same mesh is not sent again each frame; only a mesh
    // with another serial brings them back.
    res->uploaded_serial = cb.cpu_mesh_serial;
    // Another canvas's scene left the chunks.
    if (res->upload_note && res->upload_note != cb.upload_note) {
      res->upload_note->held_serial.reset();
      res->upload_note->lost = true;
    }
    res->upload_note = cb.upload_note;
    if (cb.upload_note) {
      if (whole) {
        cb.upload_note->held_serial = cb.cpu_mesh_serial;
      } else {
        cb.upload_note->held_serial.reset();
        cb.upload_note->lost = true;
      }
    }
    // The count is part of the picture's key, so an upload makes the kept picture out of date.
    ++res->uploads;
    res->appended.reset();
    // The added part counts only if it builds on the scene uploaded just before. With serial 1
    // uploaded first, a scene of serial 2 that added from part 2 after serial 1 records upload 1
    // and the place of part 2. The count must be above 0, since a fresh resource's serial 0 stands
    // for no scene.
    if (cb.cpu_mesh && cb.appended && upload_before > 0 && cb.appended->after_serial == serial_before) {
      if (const auto from = res->gpu->chunk_position(cb.appended->part, cb.appended->index)) {
        res->appended = ChunksAppended{upload_before, *from};
      }
    }
    if (profile) {
      *profile << "[canvas] gfx prepare: upload_buffers=" << milliseconds(Clock::now() - start)
               << "ms (cpu_mesh_serial=" << cb.cpu_mesh_serial << ") verts=" << verts << " idx=" << idx << '\n';
    }
  } else if (profile) {
    *profile << "[canvas] gfx prepare: upload_buffers=0.000ms (skipped; cpu_mesh_serial=" << cb.cpu_mesh_serial
             << ") verts=" << verts << " idx=" << idx << '\n';
  }
  const Clock::time_point start = Clock::now();
  CanvasUniforms uniforms;
  uniforms.world_to_canvas = cb.world_to_canvas;
  uniforms.viewport_width = cb.viewport_size[0];
  uniforms.viewport_height = cb.viewport_size[1];
  // Written on each frame, as a pan or zoom changes the matrix without a new serial.
  res->gpu->write_uniforms(uniform_bytes(uniforms));
  if (profile) *profile << "[canvas] gfx prepare: uniforms=" << milliseconds(Clock::now() - start) << "ms\n";
}

bool paint_canvas(CallbackResources& resources, const GfxCanvasCallback& callback, const PixelRect& pixels,
                  std::ostream* profile) {
  GfxCanvasResources* res = resources.canvas.get();
  if (!res || !res->gpu) return false;
  const std::vector<std::uint32_t> counts = res->gpu->chunk_index_counts();
  // Also true for an empty list, so a scene without chunks returns here.
  if (std::none_of(counts.begin(), counts.end(), [](std::uint32_t n) { return n != 0; })) return false;
  const CanvasPictureKey key(res->uploads, callback.world_to_canvas, callback.viewport_size, pixels, res->appended);
  if (res->picture == key) {
    res->gpu->show_picture();
    if (profile) *profile << "[canvas] gfx paint: picture kept\n";
    return true;
  }
  const Clock::time_point start = Clock::now();
  // Shapes arriving over several frames only add chunks after those the
  // picture holds: drawing those over it gives the picture of the whole.
  const std::optional<ChunkPosition> from = res->picture ? key.drawn_over_from(*res->picture) : std::nullopt;
  // On failure nothing was drawn, and the frame goes on to draw the whole picture.
  if (from && res->gpu->draw_over_picture(pixels, *from)) {
    res->picture = key;
    res->gpu->show_picture();
    if (profile) *profile << "[canvas] gfx paint: picture drawn on=" << milliseconds(Clock::now() - start) << "ms\n";
    return true;
  }
  // Anything else draws the picture again and lays it in the same frame,
  // rather than drawing straight and again for the picture a frame later.
  res->picture.reset();
  // The old key is already gone here, so after a failure no later frame takes the picture for
  // current and each one tries again.
  if (!res->gpu->draw_picture(pixels)) {
    res->gpu->draw_chunks();
    if (profile) {
      *profile << "[canvas] gfx paint: drawn straight=" << milliseconds(Clock::now() - start) << "ms (no picture)\n";
    }
    return true;
  }
  // Stored only once the picture is drawn, so the key describes what the picture really holds.
  res->picture = key;
  res->gpu->show_picture();
  if (profile) *profile << "[canvas] gfx paint: picture drawn=" << milliseconds(Clock::now() - start) << "ms\n";
  return true;
}

}  // namespace app::canvas_draw

#pragma once
// The canvas scene's paint step, apart from the graphics API: what a frame
// hands to the renderer (`GfxCanvasCallback`), the one set of GPU resources
// a renderer keeps (`GfxCanvasResources`), and the prepare and paint steps
// that decide when to upload, when to draw the kept picture of the scene
// again and whether to draw at all. The GL side implements `CanvasGpu`;
// tests use a recording one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/model/canvas_draw/canvas_picture_key.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"

namespace app::canvas_draw {

// What the GPU side offers the paint steps.
class CanvasGpu {
 public:
  virtual ~CanvasGpu() = default;
  // Replaces every chunk by the chunks of the scene's meshes, in their
  // order; a part it held already keeps its chunks. Returns false when a
  // part without vertices (one that let them go, SceneMesh::add_held) was
  // not among those it held, so that its chunks are missing.
  virtual bool update_buffers(const GfxCpuMesh& scene) = 0;
  // Writes the 80-byte uniform block at offset 0.
  virtual void write_uniforms(const std::array<std::uint8_t, 80>& block) = 0;
  // The index count of each chunk, in order.
  virtual std::vector<std::uint32_t> chunk_index_counts() const = 0;
  // Sets the program and the block, then draws every chunk with indices,
  // in order, into the current pass.
  virtual void draw_chunks() = 0;
  // Draws every chunk with indices, in order, into the kept picture at
  // the framebuffer pixels `pixels`, cleared to transparent first, as they
  // would be drawn there into the pass; the pass in use is left as it was.
  // False, with nothing drawn, when no such picture can be made.
  virtual bool draw_picture(const PixelRect& pixels) = 0;
  // Draws the chunks from `from` on, in order, into the kept picture at
  // the framebuffer pixels `pixels` over what it holds (the picture last
  // drawn there), as they would be drawn into the pass after the chunks
  // before `from`; the pass in use is left as it was. False, with nothing
  // drawn, when the picture is not one of those pixels or `from` lies
  // beyond the chunks.
  virtual bool draw_over_picture(const PixelRect& pixels, ChunkPosition from) = 0;
  // Where index `index` of part `part` of the last uploaded scene lies
  // among the chunks; part `part` may be the part count (with index 0),
  // the place after the last chunk. None when the part's indices do not
  // lie in one chunk in their order (a part split over chunks) or the
  // place is beyond the scene.
  virtual std::optional<ChunkPosition> chunk_position(std::size_t part, std::uint32_t index) const = 0;
  // Lays the kept picture over the viewport of the pass in use, pixel for
  // pixel.
  virtual void show_picture() = 0;
};

// One frame's paint request: the mesh it shows (shared, so the next
// rebuild can replace the canvas's while this one is still drawn), its
// serial, the canvas's note of what the GPU holds, what it added to the
// mesh published before it when it only added, the world-to-canvas matrix
// and the paint rectangle's size.
struct GfxCanvasCallback {
  std::shared_ptr<const GfxCpuMesh> cpu_mesh;
  std::uint64_t cpu_mesh_serial = 0;
  std::shared_ptr<SceneUploadNote> upload_note;
  std::optional<SceneAppended> appended;
  std::array<float, 16> world_to_canvas{};
  std::array<float, 2> viewport_size{};
};

struct GfxCanvasResources {
  std::unique_ptr<CanvasGpu> gpu;
  std::uint64_t uploaded_serial = 0;  // the serial of the mesh in the chunks
  // The note of the canvas whose mesh is in the chunks.
  std::shared_ptr<SceneUploadNote> upload_note;
  std::uint64_t uploads = 0;          // how often the chunks were replaced
  // What the last upload added to the one before it, when it only added.
  std::optional<ChunksAppended> appended;
  // What the kept picture shows; none before the first picture and after
  // one could not be made.
  std::optional<CanvasPictureKey> picture;
};

// The renderer's store of callback resources: at most one canvas resource.
struct CallbackResources {
  std::unique_ptr<GfxCanvasResources> canvas;
};

// Stores a new canvas resource over `gpu`, dropping one already there
// (whose canvas learns that the GPU holds none of its scene), so the next
// prepare uploads again.
void initialize_gfx_resources(CallbackResources& resources, std::unique_ptr<CanvasGpu> gpu);

// The callback for a frame: the canvas's mesh and serial, and the matrix
// from world to pixels of the paint rectangle (transform_point's mapping).
GfxCanvasCallback make_canvas_callback(const GfxCanvas& canvas, const GfxCoordinateTransformer& transformer);

// Uploads the mesh when its serial differs from the uploaded one (noting
// where the chunks it added begin when it only added to the uploaded one,
// and in the canvas's note which scene the GPU holds), then writes the
// uniform block. Nothing without a canvas resource. With
// `profile` given, writes the timing lines there.
void prepare_canvas_paint(const GfxCanvasCallback& callback, CallbackResources& resources, std::ostream* profile);

// Draws the scene over the paint rectangle's framebuffer pixels `pixels`.
// While the frame's key (see CanvasPictureKey) is the kept picture's, the
// picture is laid over the rectangle. A frame whose upload only added
// chunks to the picture's, with nothing else changed, draws the added
// chunks over the picture and lays that; any other frame draws every
// chunk into the picture and lays it, in the same frame. When no picture
// can be made the chunks are drawn straight into the pass. Nothing (not
// even the program is set) without a canvas resource or when every chunk
// is empty. Returns whether it drew. With `profile` given, writes which
// way it drew there.
bool paint_canvas(CallbackResources& resources, const GfxCanvasCallback& callback, const PixelRect& pixels,
                  std::ostream* profile = nullptr);

}  // namespace app::canvas_draw

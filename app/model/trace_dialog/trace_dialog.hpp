#pragma once
// The state and the steps of the "Trace image" window that are not drawing:
// the opening of a picture (fitted twice, placed on the material, the
// automatic threshold), the preview's settings, the mapping of a finished
// trace onto the sheet and the Width field.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/model/base/kept_threads.hpp"
#include "app/model/importers/bitmap_trace.hpp"
#include "core/document/project/project.hpp"

namespace app::toolpath_sync {
struct ToolpathStore;
}

namespace app::trace_dialog {

using importers::bitmap_trace::Outline;
using importers::bitmap_trace::TraceImage;
using importers::bitmap_trace::TraceSettings;

// The rectangle in project units the traced picture covers, turned by
// `rotation` degrees about its centre.
struct Placement {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float rotation = 0.0f;
};

inline constexpr std::uint32_t kFullSide = 2000;
inline constexpr std::uint32_t kPreviewSide = 480;

// Otsu's split of the picture's greys, plus one (at most 255); 128 without
// pixels.
std::uint8_t automatic_threshold(const TraceImage& picture);

// A picture of `width` × `height` pixels from a file, filling 80% of the
// material's width or height, centred on it.
Placement placement_from_file(const core::project_store::Project& project, std::uint32_t width,
                              std::uint32_t height);
// The same for a material of `material_width` × `material_height` centred on
// `centre`.
Placement placement_from_file(float material_width, float material_height, core::drawing::Point centre,
                              std::uint32_t width, std::uint32_t height);

// The threshold and invert setting a preview texture was drawn for.
struct PreviewTextureKey {
  std::uint8_t threshold = 0;
  bool invert = false;
  bool operator==(const PreviewTextureKey&) const = default;
};

struct TraceDialog {
  std::string name;
  std::string width_text;
  TraceSettings settings;
  std::shared_ptr<const TraceImage> full_image;
  std::shared_ptr<const TraceImage> preview_image;
  Placement placement;
  bool from_file = false;
  std::optional<std::variant<std::vector<Outline>, std::string>> result;
  TraceSettings result_settings;
  // What the shown preview texture was drawn for; none before the first.
  std::optional<PreviewTextureKey> preview_texture;
};

// The dialog for a picture: fitted to 2000 and then 480 pixels, speckle 4,
// the automatic threshold, smoothing on; the Width field with `decimals`.
TraceDialog open_trace_dialog(const TraceImage& picture, const Placement& placement, std::string name,
                              bool from_file, int decimals);

// The settings of a preview trace: the speckle scaled from the full picture
// to the preview, at least 1.
TraceSettings preview_settings(const TraceDialog& dialog);

// The outlines of the full picture in sheet coordinates (y up), turned with
// the placement.
std::vector<Outline> map_full_outlines(const TraceDialog& dialog, std::vector<Outline> outlines);

// Adds a finished full trace: the indices of the new shapes (to select);
// none added leaves the message "Nothing to trace with these settings." as
// the result.
std::vector<std::size_t> add_full_trace(core::project_store::Project& project, TraceDialog& dialog,
                                        std::vector<Outline> outlines);

// The preview picture in two tones, RGBA with the top row first: opaque
// grey 70 where the trace finds dark (darker than the threshold, or not
// darker when inverted), else 245.
std::vector<std::uint8_t> two_tone_rgba(const TraceImage& picture, std::uint8_t threshold, bool invert);

// The key the preview texture must be drawn for when the one shown is
// missing or was drawn for other settings; none while it is current.
std::optional<PreviewTextureKey> stale_preview_texture(const TraceDialog& dialog);

// A raster image shape ready for the trace window: its picture turned and
// mirrored as placed, rows from the top; its rectangle; "{name} trace".
struct CanvasPicture {
  TraceImage picture;
  Placement placement;
  std::string name;
};

// The picture of shape `index` of the active sheet, taken from the first
// toolpath of `toolpaths` that cuts the shape and holds a stored grey image
// (the full image before the preview), else from the project's stored
// toolpaths in the same way. None when the index names no raster image or
// no toolpath holds its picture.
std::optional<CanvasPicture> canvas_image_picture(const core::project_store::Project& project,
                                                  const toolpath_sync::ToolpathStore& toolpaths, std::size_t index);

// The "Ignore specks" slider's hover text: the speckle is counted in pixels
// of the full picture, whose size it names.
std::string speckle_hover_text(const TraceDialog& dialog);

// Escape closes the window only while no full trace runs.
bool escape_closes(bool escape_pressed, bool full_trace_running);

// A Width entry: a finite number above 0 resizes the placement about its
// centre, keeping its proportions; anything else changes nothing.
bool apply_width_text(TraceDialog& dialog, std::string_view text);

// The Width field in one frame: `text` as the field now reads, whether it
// was edited and whether it lost the keyboard focus this frame. Either one
// keeps the text in the field and applies it as apply_width_text does; an
// idle frame changes nothing. True when the placement changed.
bool commit_width_field(TraceDialog& dialog, std::string_view text, bool edited, bool lost_focus);

}  // namespace app::trace_dialog

namespace app::trace_dialog {

// One trace on a thread of its own; its result is taken once it is there.
// A job that goes before its trace has ended (a closed window) tells the
// trace to stop and hands its thread to a keeper (kept_threads.hpp) instead
// of waiting for it.
class TraceJob {
 public:
  using Result = core_types::Result<std::vector<Outline>>;
  // Traces the picture on the job's thread; stops early once `cancel` is set.
  using Tracer = std::function<Result(const TraceImage&, const TraceSettings&, const std::atomic<bool>& cancel)>;

  TraceJob(std::shared_ptr<const TraceImage> picture, TraceSettings settings);
  TraceJob(std::shared_ptr<const TraceImage> picture, TraceSettings settings, Tracer tracer,
           kept_threads::ThreadKeeper& keeper);
  ~TraceJob();
  TraceJob(const TraceJob&) = delete;
  TraceJob& operator=(const TraceJob&) = delete;

  // The result, left empty; none while the trace runs.
  std::optional<Result> take();
  const TraceSettings& settings() const { return settings_; }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<Result> result;
    std::atomic<bool> cancel{false};
  };
  TraceSettings settings_;
  std::shared_ptr<Slot> slot_;
  kept_threads::ThreadKeeper& keeper_;
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

// The open window: its state and its running traces.
struct TraceSession {
  TraceDialog dialog;
  std::unique_ptr<TraceJob> preview_job;
  std::unique_ptr<TraceJob> trace_job;
};

// What one frame asks of the session.
struct FrameInput {
  bool escape = false;
  bool trace_clicked = false;
  bool cancel_clicked = false;
};

struct FrameOutcome {
  bool close = false;
  std::vector<std::size_t> new_selection;  // the traced shapes, when they were added
  bool repaint_soon = false;               // a trace runs: ask again in 30 ms
};

// One frame of the window's logic: finished traces taken, a preview started
// when the settings changed, a click on "Trace" started, closing decided.
FrameOutcome step_trace_session(TraceSession& session, core::project_store::Project& project, const FrameInput& input);

}  // namespace app::trace_dialog

/*
 * Takes a grey picture from opening to traced shapes on the sheet. Opening makes a full and a
 * smaller preview copy, and step_trace_session then runs once per frame: it collects finished
 * jobs, restarts the preview when its settings no longer match, starts the full trace on a click
 * and decides about closing. Each TraceJob works on its own thread and shares only a locked result
 * slot and two atomic flags with its owner. A finished full trace is mapped from pixels to the
 * placement rectangle before it enters the project.
 */
#include "app/model/trace_dialog/trace_dialog.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "app/model/importers/import_steps.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::trace_dialog {

namespace {

// Writes with a point whatever the locale, so apply_width_text can read the text back: 12.5 with
// two decimals gives "12.50". A number that does not fit the buffer gives an empty string.
std::string fixed(float value, int decimals) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                       std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// Tries every grey t as the last dark one and keeps the split with the largest variance between
// the two groups. For two pixels of 50 and 200, t = 50 gives 1 * 1 * 150 * 150 = 22500 and the
// result is 51. A picture of a single grey never reaches the comparison and gives 129.
std::uint8_t automatic_threshold(const TraceImage& picture) {
  std::array<double, 256> histogram{};
  for (const std::uint8_t v : picture.pixels) histogram[v] += 1.0;
  const double n = static_cast<double>(picture.pixels.size());
  if (n == 0.0) return 128;
  double sum = 0.0;
  for (int v = 0; v < 256; ++v) sum += v * histogram[static_cast<std::size_t>(v)];
  int best = 128;
  double best_variance = -1.0;
  double w_b = 0.0, s_b = 0.0;
  for (int t = 0; t < 256; ++t) {
    w_b += histogram[static_cast<std::size_t>(t)];
    if (w_b == 0.0) continue;
    const double w_f = n - w_b;
    // No brighter pixels are left, so this and every later split would divide by zero.
    if (w_f == 0.0) break;
    s_b += t * histogram[static_cast<std::size_t>(t)];
    const double diff = s_b / w_b - (sum - s_b) / w_f;
    const double variance = w_b * w_f * diff * diff;
    // The strict comparison keeps the lowest of equal splits; in a gap between two greys all of
    // them tie.
    if (variance > best_variance) {
      best_variance = variance;
      best = t;
    }
  }
  // The best split still belongs to the dark side, while the threshold is compared with a strict
  // "less than", hence the one added.
  return static_cast<std::uint8_t>(std::min(best + 1, 255));
}

Placement placement_from_file(const core::project_store::Project& project, std::uint32_t width,
                              std::uint32_t height) {
  return placement_from_file(project.width(), project.height(), importers::material_centre(project), width, height);
}

Placement placement_from_file(float w, float h, core::drawing::Point centre, std::uint32_t width,
                              std::uint32_t height) {
  // The smaller factor makes both sides fit. A 400 × 200 picture on a 100 × 200 material gets
  // min(0.2, 0.8) = 0.2 and becomes 80 × 40. The lower bound keeps the factor above zero for a
  // material without size.
  const float k = std::max(std::min(0.8f * w / static_cast<float>(width), 0.8f * h / static_cast<float>(height)), 1e-9f);
  Placement p;
  p.width = static_cast<float>(width) * k;
  p.height = static_cast<float>(height) * k;
  p.min_x = centre.x - p.width / 2.0f;
  p.min_y = centre.y - p.height / 2.0f;
  return p;
}

TraceDialog open_trace_dialog(const TraceImage& picture, const Placement& placement, std::string name,
                              bool from_file, int decimals) {
  TraceDialog d;
  auto full = std::make_shared<const TraceImage>(TraceImage::fit(picture, kFullSide));
  // The preview is made from the fitted full copy, and the threshold is measured on that copy too.
  // Both reads must come before the pointer is moved into the dialog.
  d.preview_image = std::make_shared<const TraceImage>(TraceImage::fit(*full, kPreviewSide));
  d.settings = TraceSettings{4, automatic_threshold(*full), false, true};
  d.full_image = std::move(full);
  d.name = std::move(name);
  d.placement = placement;
  d.from_file = from_file;
  d.width_text = fixed(placement.width, decimals);
  return d;
}

// The speckle shrinks with the ratio of the widths. With 2000 and 480 pixels, 10 becomes 2.4 and
// rounds to 2, and 4 becomes 0.96 and rounds to 1.
TraceSettings preview_settings(const TraceDialog& dialog) {
  TraceSettings p = dialog.settings;
  const float full_width = static_cast<float>(std::max<std::uint32_t>(1, dialog.full_image->width));
  const float scaled = static_cast<float>(dialog.preview_image->width) / full_width * static_cast<float>(dialog.settings.speckle);
  p.speckle = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(scaled)));
  return p;
}

// Pixel rows count downwards and sheet y upwards, so y is measured from the top edge of the
// rectangle. With a 400 × 200 picture on an 80 × 40 rectangle at the origin, pixel (100, 50) lands
// on (20, 30). A rotation of 90 degrees about the centre (40, 20) then moves it to (30, 0).
std::vector<Outline> map_full_outlines(const TraceDialog& dialog, std::vector<Outline> outlines) {
  const Placement& p = dialog.placement;
  const float sx = p.width / static_cast<float>(std::max<std::uint32_t>(1, dialog.full_image->width));
  const float sy = p.height / static_cast<float>(std::max<std::uint32_t>(1, dialog.full_image->height));
  const bool turned = std::fabs(p.rotation) > 1e-6f;
  const double theta = static_cast<double>(p.rotation) * std::numbers::pi / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  const double cx = p.min_x + p.width / 2.0, cy = p.min_y + p.height / 2.0;
  for (Outline& outline : outlines) {
    for (importers::bitmap_trace::Point& q : outline) {
      const float x = p.min_x + q.x * sx;
      const float y = (p.min_y + p.height) - q.y * sy;
      // The unturned x and y are kept apart from q, because the second line still needs both after
      // q.x has been overwritten.
      if (turned) {
        q.x = static_cast<float>(cx + (x - cx) * c - (y - cy) * s);
        q.y = static_cast<float>(cy + (x - cx) * s + (y - cy) * c);
      } else {
        q = {x, y};
      }
    }
  }
  return outlines;
}

std::vector<std::size_t> add_full_trace(core::project_store::Project& project, TraceDialog& dialog,
                                        std::vector<Outline> outlines) {
  // The shape count before adding is the first new index, which relies on new shapes going to the
  // end of the list: with 3 shapes before and 2 added, the indices are 3 and 4.
  const std::size_t before = project.drawing().shapes().size();
  const std::size_t added =
      importers::bitmap_trace::add_traced_outlines(project, map_full_outlines(dialog, std::move(outlines)), dialog.name);
  if (added == 0) {
    dialog.result = std::string("Nothing to trace with these settings.");
    dialog.result_settings = dialog.settings;
    return {};
  }
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < added; ++i) indices.push_back(before + i);
  return indices;
}

std::vector<std::uint8_t> two_tone_rgba(const TraceImage& picture, std::uint8_t threshold, bool invert) {
  constexpr std::uint8_t kTraced = 70;
  constexpr std::uint8_t kLeft = 245;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(picture.pixels.size() * 4);
  for (const std::uint8_t v : picture.pixels) {
    // The inequality flips the choice when inverting. With threshold 51, grey 50 is drawn as
    // traced, and inverted it is drawn as left out.
    const std::uint8_t grey = ((v < threshold) != invert) ? kTraced : kLeft;
    rgba.insert(rgba.end(), {grey, grey, grey, 255});
  }
  return rgba;
}

// An empty key differs from every wanted one, so the first call asks for a texture. The dialog is
// not changed here: the caller has to store the key after drawing, or the texture stays stale.
std::optional<PreviewTextureKey> stale_preview_texture(const TraceDialog& dialog) {
  const PreviewTextureKey wanted{dialog.settings.threshold, dialog.settings.invert};
  if (dialog.preview_texture == wanted) return std::nullopt;
  return wanted;
}

namespace {

using core::project_store::PersistedLaserLuma;

bool trace_cuts_shape(const std::vector<std::uint64_t>& indices, std::size_t index) {
  return std::find(indices.begin(), indices.end(), static_cast<std::uint64_t>(index)) != indices.end();
}

// The toolpath's stored picture: the full image, else the preview.
template <class Record>
const PersistedLaserLuma* trace_stored_picture(const Record& toolpath) {
  // The pointer refers into the record itself and is valid only as long as the toolpath is neither
  // changed nor removed.
  if (toolpath.laser_raster_image) return &*toolpath.laser_raster_image;
  if (toolpath.laser_raster_preview) return &*toolpath.laser_raster_preview;
  return nullptr;
}

template <class Map>
const PersistedLaserLuma* trace_first_picture_for(const Map& toolpaths, std::size_t index) {
  for (const auto& [name, toolpath] : toolpaths) {
    // A toolpath that cuts the shape but holds no picture does not end the search; the next one is
    // tried.
    if (!trace_cuts_shape(toolpath.shape_indices, index)) continue;
    if (const PersistedLaserLuma* picture = trace_stored_picture(toolpath)) return picture;
  }
  return nullptr;
}

}  // namespace

std::optional<CanvasPicture> canvas_image_picture(const core::project_store::Project& project,
                                                  const toolpath_sync::ToolpathStore& toolpaths, std::size_t index) {
  const auto& shapes = project.drawing().shapes();
  if (index >= shapes.size()) return std::nullopt;
  const auto* image = std::get_if<core::drawing::RasterImage>(&shapes[index].geometry);
  if (image == nullptr) return std::nullopt;
  const PersistedLaserLuma* stored = trace_first_picture_for(toolpaths.toolpaths, index);
  if (stored == nullptr) stored = trace_first_picture_for(project.toolpaths(), index);
  if (stored == nullptr) return std::nullopt;

  CanvasPicture out;
  const std::vector<std::uint8_t>& luma = stored->luma();
  // Four quarter turns equal none, so the stored pixels need reordering only for another count or
  // a mirrored image. This happens while the rows still run from the bottom; from_bottom_up comes
  // afterwards in both branches.
  if (image->quarter_turns % 4 != 0 || image->mirrored) {
    const core::drawing::OrientedLuma turned = core::drawing::orient_raster_luma(
        stored->width(), stored->height(), luma, image->quarter_turns, image->mirrored);
    out.picture = TraceImage::from_bottom_up(turned.width, turned.height, turned.luma);
  } else {
    out.picture = TraceImage::from_bottom_up(stored->width(), stored->height(), luma);
  }
  // The free rotation is not applied to the pixels. It travels with the placement, and
  // map_full_outlines applies it to the finished outlines.
  out.placement = {image->min_x, image->min_y, image->width, image->height, image->rotation};
  out.name = shapes[index].name + " trace";
  return out;
}

std::string speckle_hover_text(const TraceDialog& dialog) {
  const auto whole = [](std::uint32_t n) {
    // The largest 32-bit number has ten digits, so the conversion cannot run out of room and its
    // error code needs no check.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, n);
    return std::string(digits, written.ptr);
  };
  const std::uint32_t width = dialog.full_image ? dialog.full_image->width : 0;
  const std::uint32_t height = dialog.full_image ? dialog.full_image->height : 0;
  return "Spots smaller than this are left out (the picture is traced at " + whole(width) + " \u00d7 " +
         whole(height) + " px).";
}

bool escape_closes(bool escape_pressed, bool full_trace_running) { return escape_pressed && !full_trace_running; }

bool apply_width_text(TraceDialog& dialog, std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // from_chars does not accept a leading plus, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float width = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), width);
  // The whole text must be used up, so "50mm" and "12,5" are refused. The finite check is needed
  // because from_chars also reads "inf" and "nan". The placement has not been touched yet at this
  // point.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(width) || width <= 0.0f) {
    return false;
  }
  Placement& p = dialog.placement;
  const float cx = p.min_x + p.width / 2.0f;
  const float cy = p.min_y + p.height / 2.0f;
  // The height must be computed before the width is replaced, as it needs the old ratio. An 80 ×
  // 40 rectangle at (10, 80) set to width 100 becomes 100 × 50 at (0, 75), with the centre still
  // at (50, 100).
  p.height = width * p.height / std::max(p.width, 1e-9f);
  p.width = width;
  p.min_x = cx - p.width / 2.0f;
  p.min_y = cy - p.height / 2.0f;
  return true;
}

bool commit_width_field(TraceDialog& dialog, std::string_view text, bool edited, bool lost_focus) {
  if (!edited && !lost_focus) return false;
  // The typed text is kept even if it is then refused, so a half-written number is not replaced
  // while the user is typing.
  dialog.width_text = std::string(text);
  return apply_width_text(dialog, dialog.width_text);
}

}  // namespace app::trace_dialog

namespace app::trace_dialog {

TraceJob::TraceJob(std::shared_ptr<const TraceImage> picture, TraceSettings settings)
    : TraceJob(std::move(picture), settings,
               [](const TraceImage& image, const TraceSettings& with, const std::atomic<bool>& cancel) {
                 return importers::bitmap_trace::trace_outlines(image, with, &cancel);
               },
               kept_threads::program_threads()) {}

// The keeper is held by reference and must outlive the job.
TraceJob::TraceJob(std::shared_ptr<const TraceImage> picture, TraceSettings settings, Tracer tracer,
                   kept_threads::ThreadKeeper& keeper)
    : settings_(settings), slot_(std::make_shared<Slot>()), keeper_(keeper) {
  // The thread gets its own shares of the slot, the flag and the picture and no pointer to the
  // job, so it can go on after the job is destroyed.
  auto run = [slot = slot_, ended = ended_, picture = std::move(picture), settings, tracer = std::move(tracer)]() {
    // Stands as the result if the tracer throws something that is not a std::exception. No
    // exception may leave the thread function, as that would end the program.
    Result result = core_types::make_error("Trace failed (the trace stopped unexpectedly).");
    try {
      result = tracer(*picture, settings, slot->cancel);
    } catch (const std::exception& e) {
      result = core_types::make_error(std::string("Trace failed (") + e.what() + ").");
    } catch (...) {
    }
    {
      std::lock_guard lock(slot->mutex);
      slot->result = std::move(result);
    }
    // Set last, after the result is stored and the lock released, so whoever sees the flag knows
    // the tracer has finished.
    ended->store(true, std::memory_order_release);
  };
  try {
    thread_ = std::thread(std::move(run));
  } catch (const std::exception&) {
    // Without a thread the error goes into the slot, and the owner receives it through take() like
    // any other failed trace.
    std::lock_guard lock(slot_->mutex);
    slot_->result = Result(core_types::make_error("Trace failed (the trace could not be started)."));
  }
}

TraceJob::~TraceJob() {
  slot_->cancel.store(true);
  // Destroying a std::thread that is still joinable ends the program, so it is handed over even
  // when the trace has already finished.
  if (thread_.joinable()) keeper_.keep(std::move(thread_), ended_);
}

std::optional<TraceJob::Result> TraceJob::take() {
  std::lock_guard lock(slot_->mutex);
  std::optional<Result> result = std::move(slot_->result);
  // A moved-from optional still counts as filled; without the reset, a second call would return an
  // emptied result.
  slot_->result.reset();
  return result;
}

namespace {

bool same_settings(const TraceSettings& a, const TraceSettings& b) { return a == b; }

}  // namespace

// The full trace is handled first because its success closes the window and makes the preview
// irrelevant. A failed or empty one falls through, so the same frame can start new work.
FrameOutcome step_trace_session(TraceSession& session, core::project_store::Project& project, const FrameInput& input) {
  FrameOutcome out;
  TraceDialog& d = session.dialog;
  if (session.trace_job) {
    if (std::optional<TraceJob::Result> done = session.trace_job->take()) {
      session.trace_job.reset();
      if (!done->ok()) {
        d.result = done->message();
        d.result_settings = d.settings;
      } else {
        // Placement and name are read now, not when the trace was started, so a width entered
        // meanwhile applies to the new shapes.
        out.new_selection = add_full_trace(project, d, std::move(done->value()));
        if (!out.new_selection.empty()) {
          out.close = true;
          return out;
        }
      }
    }
  }
  if (session.preview_job) {
    if (std::optional<TraceJob::Result> done = session.preview_job->take()) {
      if (done->ok()) {
        d.result = std::move(done->value());
      } else {
        d.result = done->message();
      }
      // The job's own settings are recorded, as the dialog's may have changed while it ran. They
      // must be read before the job is dropped.
      d.result_settings = session.preview_job->settings();
      session.preview_job.reset();
    }
  }
  const TraceSettings preview = preview_settings(d);
  // At most one preview runs at a time. A change during a run does not stop it; when its result
  // arrives, the settings differ and the next preview starts in the same frame.
  if (!session.preview_job && (!d.result || !same_settings(d.result_settings, preview))) {
    session.preview_job = std::make_unique<TraceJob>(d.preview_image, preview);
  }
  if (input.trace_clicked && !session.trace_job) {
    session.trace_job = std::make_unique<TraceJob>(d.full_image, d.settings);
  }
  // Evaluated after the click on Trace, so a full trace started in this very frame already keeps
  // the window open against Cancel and Escape. A running preview does not.
  out.close = (input.cancel_clicked && !session.trace_job) || escape_closes(input.escape, session.trace_job != nullptr);
  out.repaint_soon = session.preview_job || session.trace_job;
  return out;
}

}  // namespace app::trace_dialog

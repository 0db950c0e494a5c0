#pragma once
// The small records the interface keeps for one open project while a tool
// is in use: the drafts of the drawing tools, the measure and trim tools,
// node editing and the new-shape form's texts. Only what the shell, the
// canvas and the panels name is here; the screens that use them fill in
// their meaning.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/model/node_edit/node_edit_session.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/font_type.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/stored_qr_code.hpp"

namespace app::state {

using core::geometry::PointF32;
using ShapeIndexSet = std::unordered_set<std::size_t>;

// Parametric drafts of the new-shape forms; lengths in project units.
struct SquareDraft {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::array<float, 4> corner_radii{};      // TL, TR, BR, BL
  std::array<bool, 4> internal_corners{};  // same order
  float rotation = 0.0f;                    // degrees
};
struct CircleDraft {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  bool use_diameter = false;
};
struct EllipseDraft {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius_x = 0.0f;
  float radius_y = 0.0f;
  float rotation = 0.0f;  // degrees
};
struct PolygonDraft {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  bool use_diameter = false;
  std::uint32_t sides = 0;
  float rotation = 0.0f;  // degrees
};
struct StarDraft {
  std::uint32_t points = 0;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float outer_radius = 0.0f;
  float inner_radius = 0.0f;  // a share of the outer radius, in [0, 1]
  float rotation = 0.0f;
};

// A text being typed on the canvas.
struct TextDraftState {
  std::string text;
  std::size_t caret = 0;  // in characters
  bool anchored = false;
  PointF32 anchor;
  PointF32 center;
  core::fonts::FontType font;
  float size = 0.0f;  // project units
  float letter_spacing = 0.0f;
  float line_height = 0.0f;
  float rotation = 0.0f;  // degrees
  core::drawing::TextAlignment alignment = core::drawing::TextAlignment::Left;
  bool bold = false;
  bool italic = false;
  bool curved = false;
  float curve_bulge = 0.0f;
  // The outline the text follows once wrapped around a shape, in the text's
  // own frame; `curve_path_start` is the distance along it.
  std::optional<core::drawing::TextCurvePath> curve_path;
  float curve_path_start = 0.0f;
};

// A QR code being set up, or an installed one being edited: the record it
// is built from, the group being edited (none for a new code) and the turn
// of its shape in degrees, which the record does not keep.
struct QrCodeDraftState : core::qr_code::StoredQrCode {
  QrCodeDraftState() = default;
  QrCodeDraftState(core::qr_code::StoredQrCode code) : StoredQrCode(std::move(code)) {}  // NOLINT: a new code

  std::optional<std::uint32_t> editing_group;
  float rotation = 0.0f;

  bool operator==(const QrCodeDraftState&) const = default;
};

// An arc being placed: start, end, then the bulge point; or centre, start,
// end.
struct ArcDraftState {
  enum class Mode : std::uint8_t { StartEndBulge, CenterStartEnd };
  Mode mode = Mode::StartEndBulge;
  std::optional<PointF32> start{};
  std::optional<PointF32> end{};
  std::optional<PointF32> center{};
  bool awaiting_bulge = false;
  std::size_t layer = 0;
};

// Node editing is on while this is present; `session` is absent until a
// shape that can be node-edited is selected.
struct NodeEditDraftState {
  std::optional<canvas::node_edit::NodeEditSession> session;
};

// The trim tool is on while this is present.
struct TrimPreview {
  std::vector<PointF32> points;  // world coordinates
  std::size_t shape = 0;
  bool whole_path = false;
};
struct TrimDraftState {
  std::vector<PointF32> picked;
  std::optional<TrimPreview> preview;
};

// The measure tool; mode 2 is off, 0 on without a point, 1 first point set.
struct MeasureState {
  std::int32_t mode = 2;
  PointF32 first;
  std::optional<PointF32> second;
  std::optional<PointF32> live;
  bool snap_to_points = false;
};

// The texts of the shape editor and the new-shape form, as typed.
struct ShapeEditForm {
  std::string name_text;
  std::string x_text;
  std::string y_text;
  std::string width_text;
  std::string height_text;
  std::array<std::string, 4> corner_radius_texts;  // TL, TR, BR, BL
  std::array<bool, 4> internal_corners{};
  std::string radius_text;
  bool use_diameter = false;
  std::string count_text;
  std::string rotation_text;
  std::string inner_percent_text;
  std::optional<std::size_t> edit_target;
};

// The operation panels: a present pick set opens its panel, even when empty.
struct JoinPanel {
  std::optional<ShapeIndexSet> picks;
  std::string tolerance_text;
};
struct OffsetPanel {
  std::optional<ShapeIndexSet> picks;
  std::string amount_text;
  std::uint8_t direction = 0;
  bool sharp_corners = false;
};
struct BooleanPanel {
  std::optional<ShapeIndexSet> picks;
  std::uint8_t operation = 0;
};
struct FilletPanel {
  std::optional<ShapeIndexSet> picks;
  std::string radius_text;
  std::uint8_t fillet_type = 0;
};
struct MirrorPanel {
  std::optional<ShapeIndexSet> picks;
  std::uint8_t direction = 0;
  bool copy = false;
};

}  // namespace app::state

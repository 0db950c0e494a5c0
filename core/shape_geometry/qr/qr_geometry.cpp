/*
 * Turns a payload into a matrix of modules and then into millimetre geometry, either rectangles
 * for a region or a grey bitmap. `encode_matrix` feeds each of these paths, and `dark_box` sets
 * the scale, so the requested size covers the dark modules and the quiet zone lies outside it. The
 * reverse path reads size and centre back from a placed shape, preferring the stored record when
 * the shape is turned. Failures travel back as results carrying a message. Matrix rows count
 * downwards while y grows upwards, so both outputs flip the rows.
 */
#include "core/shape_geometry/qr/qr_geometry.hpp"

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <variant>

#include "core/shapes/qr_payload.hpp"

namespace core::qr_code {
namespace {

constexpr std::size_t kMaxPayloadBytes = 4296;
constexpr const char* kSizeMessage = "QR size must be greater than zero.";
constexpr const char* kNoDarkMessage = "QR code has no dark modules.";

qrcodegen::QrCode::Ecc to_ecc(QrEcLevel level) {
  switch (level) {
    case QrEcLevel::Low: return qrcodegen::QrCode::Ecc::LOW;
    case QrEcLevel::Medium: return qrcodegen::QrCode::Ecc::MEDIUM;
    case QrEcLevel::Quartile: return qrcodegen::QrCode::Ecc::QUARTILE;
    case QrEcLevel::High: return qrcodegen::QrCode::Ecc::HIGH;
  }
  // Reached only by a value outside the four enumerators, for instance one cast from an integer.
  return qrcodegen::QrCode::Ecc::MEDIUM;
}

// One segment in the densest mode that holds the whole payload. The payload
// may hold NUL bytes, so the text tests see a copy only when it has none.
std::vector<qrcodegen::QrSegment> payload_segments(std::string_view payload) {
  using qrcodegen::QrSegment;
  // The library's text functions take a C string, and a string view need not end in a NUL, hence
  // the copy.
  const std::string text(payload);
  // Reading a C string stops at the first NUL, so digits followed by a NUL and more bytes would
  // pass as numeric and lose the rest.
  if (text.find('\0') == std::string::npos) {
    // Numeric goes first because digits would pass the alphanumeric test too and take more bits
    // there. A single lower-case letter fails both tests and sends the whole payload to byte mode.
    if (QrSegment::isNumeric(text.c_str())) return {QrSegment::makeNumeric(text.c_str())};
    if (QrSegment::isAlphanumeric(text.c_str())) return {QrSegment::makeAlphanumeric(text.c_str())};
  }
  return {QrSegment::makeBytes(std::vector<std::uint8_t>(payload.begin(), payload.end()))};
}

// Bounds of the dark modules as row and column indices, both ends included, so rows 4 to 24 make
// an extent of 21.
struct DarkBox {
  std::size_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  std::size_t extent() const { return std::max<std::size_t>({r1 - r0 + 1, c1 - c0 + 1, 1}); }
};

std::optional<DarkBox> dark_box(const QrMatrix& matrix) {
  std::optional<DarkBox> box;
  for (std::size_t r = 0; r < matrix.size(); ++r) {
    for (std::size_t c = 0; c < matrix[r].size(); ++c) {
      if (!matrix[r][c]) continue;
      // The first dark module seeds the box. Starting from the zero defaults would pin the lower
      // bounds to row and column 0 and count the quiet zone in.
      if (!box) {
        box = DarkBox{r, r, c, c};
      } else {
        box->r0 = std::min(box->r0, r);
        box->r1 = std::max(box->r1, r);
        box->c0 = std::min(box->c0, c);
        box->c1 = std::max(box->c1, c);
      }
    }
  }
  return box;
}

// A component as a rectangle: its shorter and longer side and the longer
// side's direction as a unit vector.
struct RunRectangle {
  double short_side = 0.0;
  double long_side = 0.0;
  double ux = 0.0;
  double uy = 0.0;
};

// Accepts a component only when its ring is a closed rectangle without holes, at any angle and in
// either winding direction.
std::optional<RunRectangle> run_rectangle(const core::drawing::RegionComponent& component) {
  const core::drawing::Ring& ring = component.exterior;
  if (!component.holes.empty() || ring.size() != 5) return std::nullopt;
  // The comparison is exact, which suits rings built here: the closing point is a copy of the
  // first, and turning both runs the same arithmetic on them.
  if (ring.front().x != ring.back().x || ring.front().y != ring.back().y) return std::nullopt;
  const double ax = ring[1].x - ring[0].x, ay = ring[1].y - ring[0].y;
  const double bx = ring[2].x - ring[1].x, by = ring[2].y - ring[1].y;
  const double a = std::hypot(ax, ay);
  const double b = std::hypot(bx, by);
  // Written as negated tests so that NaN lengths are refused too. Non-zero sides also keep the
  // divisions at the end valid.
  if (!(a > 0.0) || !(b > 0.0) || !std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
  // Opposite sides equal and the corners square.
  const double tolerance = 1e-4 * std::max(a, b);
  const double cx = ring[3].x - ring[2].x, cy = ring[3].y - ring[2].y;
  const double dx = ring[4].x - ring[3].x, dy = ring[4].y - ring[3].y;
  // Opposite sides of a closed rectangle run in opposite directions, so each pair of edge vectors
  // should add up to nearly zero.
  if (std::hypot(ax + cx, ay + cy) > tolerance || std::hypot(bx + dx, by + dy) > tolerance) return std::nullopt;
  // The dot product is zero at a square corner. It has the unit of a length squared, so the
  // tolerance is multiplied by a length once more.
  if (std::fabs(ax * bx + ay * by) > tolerance * std::max(a, b)) return std::nullopt;
  // For a square the direction is merely that of its first edge and says nothing about how the
  // code runs.
  if (a >= b) return RunRectangle{b, a, ax / a, ay / a};
  return RunRectangle{a, b, bx / b, by / b};
}

}  // namespace

std::optional<float> qr_region_module_size(const core::drawing::Region& region) {
  std::vector<RunRectangle> runs;
  runs.reserve(region.components.size());
  for (const core::drawing::RegionComponent& component : region.components) {
    std::optional<RunRectangle> run = run_rectangle(component);
    if (!run) return std::nullopt;
    runs.push_back(*run);
  }
  if (runs.empty()) return std::nullopt;
  // The first run's short side serves as the module size that the other runs are measured against.
  const double m = runs.front().short_side;
  const RunRectangle* along = nullptr;  // the first run longer than a module
  for (const RunRectangle& run : runs) {
    if (std::fabs(run.short_side - m) > 1e-3 * m) return std::nullopt;
    const double modules = std::round(run.long_side / m);
    // The allowed error grows with the run. With a module of 0.5 and a side of 1.501, the nearest
    // count is 3 and the error 0.001 is within 0.0015.
    if (std::fabs(run.long_side - modules * m) > 1e-3 * run.long_side) return std::nullopt;
    // A single module is square and has no direction of its own, so it is left out of the
    // direction check.
    if (modules < 2.0) continue;
    if (along == nullptr) along = &run;
    // The cross product of two unit vectors is the sine of the angle between them. It is also zero
    // for opposite directions, so runs traced the other way still match.
    if (std::fabs(run.ux * along->uy - run.uy * along->ux) > 1e-3) return std::nullopt;
  }
  return static_cast<float>(m);
}

core_types::Result<QrMatrix> encode_matrix(std::string_view payload, QrEcLevel ecc, std::uint8_t quiet_zone) {
  using R = core_types::Result<QrMatrix>;
  // Trimming only decides whether the payload is blank; the spaces around other payloads are
  // encoded as given.
  if (trim_white_space(payload).empty()) return R::fail("QR payload cannot be empty.");
  if (payload.size() > kMaxPayloadBytes) return R::fail("QR payload is too long to encode.");
  std::optional<qrcodegen::QrCode> code;
  // The too-long exception derives from the standard one, so its handler has to come first to be
  // reached.
  try {
    // The mask argument -1 lets the library choose the mask, and the final `false` stops it from
    // raising the correction level when there is room.
    code.emplace(qrcodegen::QrCode::encodeSegments(payload_segments(payload), to_ecc(ecc), qrcodegen::QrCode::MIN_VERSION,
                                                   qrcodegen::QrCode::MAX_VERSION, -1, false));
  } catch (const qrcodegen::data_too_long&) {
    return R::fail("Failed to encode QR code: data too long");
  } catch (const std::exception& e) {
    return R::fail(std::string("Failed to encode QR code: ") + e.what());
  }
  const auto n = static_cast<std::size_t>(code->getSize());
  // The border is added on both sides: a 21-module symbol with a quiet zone of 4 gives 29 modules
  // a side.
  const std::size_t side = n + 2 * std::size_t{quiet_zone};
  QrMatrix matrix(side, std::vector<bool>(side, false));
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) {
      // The matrix is indexed by row and then column, while the library takes x first.
      matrix[y + quiet_zone][x + quiet_zone] = code->getModule(static_cast<int>(x), static_cast<int>(y));
    }
  }
  return matrix;
}

core_types::Result<std::vector<QrSquare>> generate_qr_squares(const QrCodeOptions& options) {
  using R = core_types::Result<std::vector<QrSquare>>;
  // The negated comparison refuses NaN as well as zero and negative sizes.
  if (!(options.total_size_mm > 0.0f)) return R::fail(kSizeMessage);
  auto matrix = encode_matrix(options.payload, options.ecc, options.quiet_zone_modules);
  if (!matrix) return matrix.error();
  std::vector<QrSquare> squares;
  const QrMatrix& rows = matrix.value();
  const auto box = dark_box(rows);
  if (rows.empty() || !box) return squares;
  // A 21-module symbol at 42 mm gets modules of 2 mm. Its matrix of 29 modules is then 58 mm wide.
  const float m = options.total_size_mm / static_cast<float>(box->extent());
  const auto row_count = static_cast<float>(rows.size());
  const auto column_count = static_cast<float>(rows[0].size());
  const float left = options.center_x - m * column_count / 2.0f;
  // Row 0 is the top row and y grows upwards, so rows are placed downwards from here. Both edges
  // include the quiet zone, which is equal on all sides and so leaves the symbol centred.
  const float top = options.center_y + m * row_count / 2.0f;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    // The loop has no step of its own: a light module advances by one and a dark run jumps to its
    // end.
    for (std::size_t a = 0; a < row.size();) {
      if (!row[a]) {
        ++a;
        continue;
      }
      std::size_t b = a;
      while (b < row.size() && row[b]) ++b;
      const float run = static_cast<float>(b - a);
      // With 2 mm modules, centre (0, 0) and a 29-module matrix, left is -29 and top 29. A run
      // over columns 4 to 10 of row 4 is 14 wide and centred at x = -29 + 2·7.5 = -14 and y = 29 -
      // 2·4.5 = 20.
      squares.push_back(QrSquare{left + m * (static_cast<float>(a) + run / 2.0f),
                                 top - m * (static_cast<float>(i) + 0.5f), m * run, m});
      a = b;
    }
  }
  return squares;
}

void rotate_region_components_about(std::vector<core::drawing::RegionComponent>& components, float center_x,
                                    float center_y, float degrees) {
  if (!std::isfinite(degrees) || std::fabs(degrees) <= 1e-6f) return;
  const float radians = degrees * 0.017453292f;
  const float s = std::sin(radians);
  const float c = std::cos(radians);
  // Outer rings and holes turn by the same sine and cosine, so a component keeps its form.
  auto turn = [&](core::drawing::Ring& ring) {
    for (auto& p : ring) {
      const float dx = p.x - center_x;
      const float dy = p.y - center_y;
      p = {center_x + c * dx - s * dy, center_y + s * dx + c * dy};
    }
  };
  for (auto& component : components) {
    turn(component.exterior);
    for (auto& hole : component.holes) turn(hole);
  }
}

core_types::Result<core::drawing::ShapeGeometry> rebuild_qr_region_geometry(const StoredQrCode& code,
                                                                          float center_x, float center_y,
                                                                          float total_size, float rotation) {
  using R = core_types::Result<core::drawing::ShapeGeometry>;
  if (!(total_size > 0.0f)) return R::fail(kSizeMessage);
  auto payload = resolved_payload(code);
  if (!payload) return payload.error();
  // The centre and size go in unrotated; the turn is applied to the finished rectangles further
  // down.
  QrCodeOptions options{std::move(payload).value(), total_size, center_x, center_y, code.ecc, kQuietZoneModules};
  auto squares = generate_qr_squares(options);
  if (!squares) return squares.error();
  core::drawing::Region region;
  region.components.reserve(squares.value().size());
  for (const QrSquare& q : squares.value()) {
    const float x0 = q.center_x - q.width / 2.0f;
    const float x1 = q.center_x + q.width / 2.0f;
    const float y0 = q.center_y - q.height / 2.0f;
    const float y1 = q.center_y + q.height / 2.0f;
    // The first corner is repeated at the end, which gives the five-point ring that
    // `run_rectangle` expects.
    region.components.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}});
  }
  if (std::fabs(rotation) > 0.001f) rotate_region_components_about(region.components, center_x, center_y, rotation);
  // The points already carry the turn, so this field only records it.
  // `qr_options_from_stored_and_shape_scaled` reads it to tell whether a shape is turned.
  region.rotation = rotation;
  return core::drawing::ShapeGeometry(std::move(region));
}

core_types::Result<float> recover_total_size_mm_from_dark_bbox(const StoredQrCode& code, std::uint8_t quiet_zone,
                                                                float width, float height) {
  using R = core_types::Result<float>;
  auto payload = resolved_payload(code);
  if (!payload) return payload.error();
  // The matrix does not affect the size; it only proves that the record still encodes at this
  // level.
  auto matrix = encode_matrix(payload.value(), code.ecc, quiet_zone);
  if (!matrix) return matrix.error();
  if (!dark_box(matrix.value())) return R::fail(kNoDarkMessage);
  float size = std::fmax(width, height);  // fmax passes over a NaN side
  if (!(size > 0.0f)) return R::fail(kSizeMessage);
  return size;
}

core_types::Result<QrCodeOptions> qr_options_from_stored_and_shape_scaled(const StoredQrCode& code,
                                                                          const core::drawing::Shape& shape,
                                                                          bool apply_scale, float scale) {
  using R = core_types::Result<QrCodeOptions>;
  const auto box = shape.bounding_box();
  const float w = box.max_x - box.min_x;
  const float h = box.max_y - box.min_y;
  const float cx = (box.min_x + box.max_x) / 2.0f;
  const float cy = (box.min_y + box.max_y) / 2.0f;
  const auto* region = std::get_if<core::drawing::Region>(&shape.geometry);
  // Any geometry other than a region counts as upright.
  const float r = region ? std::fabs(region->rotation) : 0.0f;
  const bool turned = r > 0.001f;
  float size = 0.0f;
  // A failure here is not returned at once, because the stored size or the box can still supply a
  // value.
  auto recovered = recover_total_size_mm_from_dark_bbox(code, kQuietZoneModules, w, h);
  if (turned) {
    // The box of a turned code is larger than the code: a 10 mm square at 45° has a box of about
    // 14.1 mm. The recorded size therefore comes first and the box is the last resort.
    size = code.total_size_mm > 0.0f ? code.total_size_mm : recovered ? recovered.value() : std::fmax(w, h);
  } else {
    // For an upright code the box is the code's present extent, so it takes precedence over a
    // record that may predate a resize.
    size = recovered ? recovered.value() : code.total_size_mm > 0.0f ? code.total_size_mm : std::fmax(w, h);
  }
  // The recorded size knows nothing of a scale applied since, so turned shapes need the factor. A
  // scale that is not finite or not positive is ignored.
  if (turned && apply_scale && std::isfinite(scale) && scale > 0.0f) size *= scale;
  if (!(size > 0.0f)) return R::fail(kSizeMessage);
  // A payload that cannot be resolved ends the call here, even when a size was found without it.
  auto payload = resolved_payload(code);
  if (!payload) return payload.error();
  return QrCodeOptions{std::move(payload).value(), size, cx, cy, code.ecc, kQuietZoneModules};
}

core_types::Result<QrLumaBitmap> qr_luma_bitmap_from_options(const QrCodeOptions& options) {
  using R = core_types::Result<QrLumaBitmap>;
  if (!(options.total_size_mm > 0.0f)) return R::fail(kSizeMessage);
  auto matrix = encode_matrix(options.payload, options.ecc, options.quiet_zone_modules);
  if (!matrix) return matrix.error();
  const QrMatrix& rows = matrix.value();
  const auto row_count = static_cast<std::uint32_t>(rows.size());
  const auto column_count = rows.empty() ? 0u : static_cast<std::uint32_t>(rows[0].size());
  if (row_count == 0 || column_count == 0) return R::fail("QR matrix is empty.");
  const auto box = dark_box(rows);
  if (!box) return R::fail(kNoDarkMessage);
  QrLumaBitmap bitmap;
  bitmap.width = column_count;
  bitmap.height = row_count;
  // Starts all light, so only dark modules have to be written and the quiet zone needs no code of
  // its own.
  bitmap.luma.assign(std::size_t{row_count} * column_count, 255);
  for (std::uint32_t i = 0; i < row_count; ++i) {
    // Reverses the row order: of 29 rows, matrix row 0 goes to bitmap row 28.
    const std::size_t out_row = row_count - 1 - i;
    for (std::uint32_t c = 0; c < column_count && c < rows[i].size(); ++c) {
      if (rows[i][c]) bitmap.luma[out_row * column_count + c] = 0;
    }
  }
  // The module size comes from the dark extent but the bounds from the full matrix. A 25-module
  // symbol at 50 mm has 2 mm modules, and its 33 columns with a quiet zone of 4 reach 33 mm to
  // each side of the centre.
  const float m = options.total_size_mm / static_cast<float>(box->extent());
  const float half_w = m * static_cast<float>(column_count) / 2.0f;
  const float half_h = m * static_cast<float>(row_count) / 2.0f;
  bitmap.min_x = options.center_x - half_w;
  bitmap.max_x = options.center_x + half_w;
  bitmap.min_y = options.center_y - half_h;
  bitmap.max_y = options.center_y + half_h;
  return bitmap;
}

}  // namespace core::qr_code

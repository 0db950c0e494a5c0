/*
 * Checks the way from a payload to placed geometry and back: the encoded module matrix, the dark
 * runs as rectangles, the luma bitmap and the region, then the options, total size and module size
 * read from a record, a box or a region. Most tests encode "hello", which takes 21 modules a side,
 * so a 10 mm code has modules of 10/21 mm. Sizes measure the dark symbol, with the quiet zone
 * lying outside them. Errors are compared by their exact text, so rewording a message breaks these
 * tests.
 */
#include "core/shape_geometry/qr/qr_geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace core::qr_code {
namespace qr_geometry_tests {

using core::drawing::Region;

// Centres the code on the origin, so the expected edges are plus and minus half the size. The
// values are given by position and depend on the field order of QrCodeOptions.
QrCodeOptions options(std::string payload, float size, QrEcLevel ecc = QrEcLevel::Low) {
  return QrCodeOptions{std::move(payload), size, 0.0f, 0.0f, ecc, kQuietZoneModules};
}

// The size stays 0 unless a test gives one; a record without a size forces a turned shape to be
// measured by its box, as SizeFromBoundsOrRecord shows.
StoredQrCode text_record(std::string payload, float size = 0.0f) {
  StoredQrCode code;
  code.payload = std::move(payload);
  code.ecc = QrEcLevel::Low;
  code.total_size_mm = size;
  return code;
}

TEST(QrMatrix, VersionOneWithQuietZone) {
  auto m = encode_matrix("hello", QrEcLevel::Low, 4);
  ASSERT_TRUE(m.ok()) << m.message();
  // 21 modules plus 4 quiet ones on either side: 21 + 2 * 4 = 29.
  ASSERT_EQ(m.value().size(), 29u);
  // The top-left finder pattern starts right after the quiet zone.
  EXPECT_FALSE(m.value()[3][3]);
  EXPECT_TRUE(m.value()[4][4]);
  // The finder's top edge covers columns 4 to 10, so this is its last dark module; [5][5] below
  // lies in the light ring just inside that edge.
  EXPECT_TRUE(m.value()[4][10]);
  EXPECT_FALSE(m.value()[5][5]);
}

TEST(QrMatrix, LevelIsNeverRaised) {
  // "hello" fits version 1 at every level; a raised level would make the two
  // codes identical.
  auto low = encode_matrix("hello", QrEcLevel::Low, 0);
  auto high = encode_matrix("hello", QrEcLevel::High, 0);
  ASSERT_TRUE(low.ok() && high.ok());
  // With a quiet zone of 0 the matrix is the bare symbol. Both levels give 21 modules, so the
  // inequality below comes from the content and not from the size.
  EXPECT_EQ(low.value().size(), 21u);
  EXPECT_EQ(high.value().size(), 21u);
  EXPECT_NE(low.value(), high.value());
}

TEST(QrMatrix, PayloadErrors) {
  // A payload of nothing but blanks counts as empty.
  EXPECT_EQ(encode_matrix(" \t ", QrEcLevel::Low, 4).message(), "QR payload cannot be empty.");
  // 4297 characters is one over the length limit. 4296 passes that check, and at the High level
  // the encoding itself then fails with a message of its own.
  EXPECT_EQ(encode_matrix(std::string(4297, 'a'), QrEcLevel::Low, 4).message(), "QR payload is too long to encode.");
  EXPECT_EQ(encode_matrix(std::string(4296, 'a'), QrEcLevel::High, 4).message(),
            "Failed to encode QR code: data too long");
  // Bytes that are not text still encode, NUL included.
  EXPECT_TRUE(encode_matrix(std::string("a\0b", 3), QrEcLevel::Low, 4).ok());
}

TEST(QrSquares, VersionOneSpansTheSize) {
  auto squares = generate_qr_squares(options("hello", 10.0f));
  ASSERT_TRUE(squares.ok()) << squares.message();
  // The starting extremes lie far outside the expected edges, so the first run replaces them all.
  float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
  for (const QrSquare& q : squares.value()) {
    // Modules are joined along a row only: a run is one module high, and its width is a multiple
    // of that.
    EXPECT_FLOAT_EQ(q.height, 10.0f / 21.0f);
    // Runs are whole modules.
    const float modules = q.width / (10.0f / 21.0f);
    EXPECT_NEAR(modules, std::round(modules), 1e-4f);
    min_x = std::min(min_x, q.center_x - q.width / 2);
    max_x = std::max(max_x, q.center_x + q.width / 2);
    min_y = std::min(min_y, q.center_y - q.height / 2);
    max_y = std::max(max_y, q.center_y + q.height / 2);
  }
  // The dark runs reach the full 10 mm, from -5 to 5 on both axes.
  EXPECT_NEAR(min_x, -5.0f, 1e-5f);
  EXPECT_NEAR(max_x, 5.0f, 1e-5f);
  EXPECT_NEAR(min_y, -5.0f, 1e-5f);
  EXPECT_NEAR(max_y, 5.0f, 1e-5f);
  // The top row of the symbol starts with the finder's seven dark modules.
  EXPECT_NEAR(squares.value()[0].width, 7.0f * 10.0f / 21.0f, 1e-5f);
  // The first run belongs to the top row, whose middle lies half a module below the upper edge: 5
  // - (10/21)/2 = 5 - 5/21.
  EXPECT_NEAR(squares.value()[0].center_y, 5.0f - 5.0f / 21.0f, 1e-5f);
}

TEST(QrSquares, SizeMustBePositiveBeforeEncoding) {
  // NaN compares false with everything, so a plain test for size <= 0 would let it through; it
  // must be refused like the others.
  for (float size : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // The empty payload would fail too, later.
    EXPECT_EQ(generate_qr_squares(options("", size)).message(), "QR size must be greater than zero.");
    EXPECT_EQ(qr_luma_bitmap_from_options(options("", size)).message(), "QR size must be greater than zero.");
    EXPECT_EQ(rebuild_qr_region_geometry(text_record(""), 0, 0, size, 0).message(),
              "QR size must be greater than zero.");
  }
}

TEST(QrBitmap, BottomRowFirstWithQuietZoneBounds) {
  auto bitmap = qr_luma_bitmap_from_options(options("hello", 10.0f));
  ASSERT_TRUE(bitmap.ok()) << bitmap.message();
  const QrLumaBitmap& b = bitmap.value();
  EXPECT_EQ(b.width, 29u);
  EXPECT_EQ(b.height, 29u);
  ASSERT_EQ(b.luma.size(), 29u * 29u);
  // Index 0 is the lower left corner, inside the quiet zone and therefore light.
  EXPECT_EQ(b.luma[0], 255);
  // Bottom-left finder: its lowest row is bitmap row 4.
  EXPECT_EQ(b.luma[4 * 29 + 4], 0);
  // Top-left finder: its top row is bitmap row 24.
  EXPECT_EQ(b.luma[24 * 29 + 4], 0);
  // The symbol's 21 rows are bitmap rows 4 to 24, so row 25 is the first quiet row above it.
  EXPECT_EQ(b.luma[25 * 29 + 4], 255);
  // The bounds take in the quiet zone: 5 * 29/21 is about 6.905, beyond the symbol's own edge at
  // 5.
  EXPECT_NEAR(b.max_x, 5.0f * 29.0f / 21.0f, 1e-5f);
  EXPECT_NEAR(b.min_y, -5.0f * 29.0f / 21.0f, 1e-5f);
}

TEST(QrRegion, RotationAppliedAboveThreshold) {
  auto flat = rebuild_qr_region_geometry(text_record("hello"), 3.0f, 4.0f, 10.0f, 0.0005f);
  ASSERT_TRUE(flat.ok()) << flat.message();
  const auto& region = std::get<Region>(flat.value());
  // The angle is recorded as given although it is too small to turn the corners.
  EXPECT_EQ(region.rotation, 0.0005f);
  const auto& ring = region.components.at(0).exterior;
  // Four corners, with the first repeated as the fifth point.
  ASSERT_EQ(ring.size(), 5u);
  EXPECT_EQ(ring[0], ring[4]);
  // Compared exactly, because a turn by even this small angle would make these coordinates differ.
  EXPECT_EQ(ring[0].y, ring[1].y);
  EXPECT_EQ(ring[1].x, ring[2].x);
  EXPECT_NEAR(ring[0].x, 3.0f - 5.0f, 1e-5f);

  auto turned = rebuild_qr_region_geometry(text_record("hello"), 3.0f, 4.0f, 10.0f, 90.0f);
  ASSERT_TRUE(turned.ok());
  const auto& turned_region = std::get<Region>(turned.value());
  EXPECT_EQ(turned_region.rotation, 90.0f);
  const auto& t = turned_region.components.at(0).exterior;
  // (x, y) → (cx − (y − cy), cy + (x − cx))
  for (std::size_t k = 0; k < 5; ++k) {
    // The symbol's upper left corner (-2, 9), for example, lands at (3 - 5, 4 - 5) = (-2, -1). The
    // check also needs both builds to list components and corners in the same order.
    EXPECT_NEAR(t[k].x, 3.0f - (ring[k].y - 4.0f), 1e-4f);
    EXPECT_NEAR(t[k].y, 4.0f + (ring[k].x - 3.0f), 1e-4f);
  }
  // The size is valid here, so the blank payload is what fails, with another wording than
  // encode_matrix uses.
  EXPECT_EQ(rebuild_qr_region_geometry(text_record("  "), 0, 0, 10.0f, 0).message(),
            "Enter text or a URL for the QR code.");
}

// An unturned shape is measured by its box. The box of a turned one is larger than the code, up to
// 10 * (cos 30 + sin 30), about 13.7 mm, for a 10 mm code, so there the record's size comes first
// and the box serves only when the record has none.
TEST(QrOptions, SizeFromBoundsOrRecord) {
  auto placed = rebuild_qr_region_geometry(text_record("hello"), 0, 0, 10.0f, 0);
  ASSERT_TRUE(placed.ok());
  core::drawing::Shape shape("QR", 0, placed.value());
  // An unturned shape stretched to a 20 × 18 box: the larger side, whatever
  // the record holds.
  auto& region = std::get<Region>(shape.geometry);
  // Factors 2 and 1.8 turn the 10 mm square into 20 by 18, and the added 1 moves its centre to x =
  // 1.
  for (auto& c : region.components) {
    for (auto& p : c.exterior) p = {p.x * 2.0f + 1.0f, p.y * 1.8f};
  }
  auto stretched = qr_options_from_stored_and_shape_scaled(text_record("hello", 7.0f), shape, true, 3.0f);
  ASSERT_TRUE(stretched.ok()) << stretched.message();
  // Neither the record's 7 nor the scale of 3 takes part; together they would give 21.
  EXPECT_NEAR(stretched.value().total_size_mm, 20.0f, 1e-4f);
  EXPECT_NEAR(stretched.value().center_x, 1.0f, 1e-5f);

  auto turned_geometry = rebuild_qr_region_geometry(text_record("hello"), 0, 0, 10.0f, 30.0f);
  ASSERT_TRUE(turned_geometry.ok());
  core::drawing::Shape turned("QR", 0, turned_geometry.value());
  const auto box = turned.bounding_box();
  const float larger = std::max(box.max_x - box.min_x, box.max_y - box.min_y);
  auto from_bounds = qr_options_from_stored_and_shape_scaled(text_record("hello", 0.0f), turned, false, 2.0f);
  ASSERT_TRUE(from_bounds.ok());
  // The box side comes back as it is; the scale of 2, passed with the flag off, leaves no trace.
  EXPECT_EQ(from_bounds.value().total_size_mm, larger);
  auto from_record = qr_options_from_stored_and_shape_scaled(text_record("hello", 10.0f), turned, true, 2.0f);
  ASSERT_TRUE(from_record.ok());
  // The record's 10 times the scale of 2, whatever the box measures.
  EXPECT_EQ(from_record.value().total_size_mm, 20.0f);
  auto bad_scale = qr_options_from_stored_and_shape_scaled(text_record("hello", 10.0f), turned, true, -2.0f);
  // A negative scale is not applied: the record's 10 comes back neither negated nor doubled.
  EXPECT_EQ(bad_scale.value().total_size_mm, 10.0f);
}

TEST(QrSize, RecoveredFromTheLargerSide) {
  // The larger side is returned as it stands; the 4 passed along does not change it.
  EXPECT_EQ(recover_total_size_mm_from_dark_bbox(text_record("hello"), 4, 12.0f, 15.0f).value(), 15.0f);
  // A side that is NaN is passed over and the other one decides.
  EXPECT_EQ(recover_total_size_mm_from_dark_bbox(text_record("hello"), 4, std::nanf(""), 15.0f).value(), 15.0f);
  EXPECT_EQ(recover_total_size_mm_from_dark_bbox(text_record("hello"), 4, 0.0f, 0.0f).message(),
            "QR size must be greater than zero.");
  EXPECT_EQ(recover_total_size_mm_from_dark_bbox(text_record(""), 4, 5.0f, 5.0f).message(),
            "Enter text or a URL for the QR code.");
}

// "hello" at 21 modules across its dark area: 10 mm gives 10/21 mm modules.
TEST(QrRegion, ModuleSizeReadFromTheLayout) {
  auto built = rebuild_qr_region_geometry(text_record("hello"), 3.0f, 4.0f, 10.0f, 0.0f);
  ASSERT_TRUE(built.ok()) << built.message();
  const Region code = std::get<Region>(built.value());
  // Works on a copy, so a change made for one case does not reach the next.
  const auto edited = [&](auto&& change) {
    Region r = code;
    for (auto& component : r.components)
      for (auto& p : component.exterior) change(p);
    return r;
  };
  // Turns the corners but leaves the region's rotation at 0, so the module size has to be read
  // from the corners themselves.
  Region turned = code;
  rotate_region_components_about(turned.components, 3.0f, 4.0f, 30.0f);
  Region holed = code;
  // The hole repeats the component's own outline; having a hole at all is enough to rule the
  // region out.
  holed.components[1].holes.push_back(holed.components[1].exterior);
  Region triangle = code;
  // Keeps five points, as a run's ring has, so the outline and not the point count is what gets
  // refused.
  triangle.components[2].exterior = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}};
  Region crossing = code;  // one run turned a quarter turn
  // The run is still a proper rectangle, but its direction no longer agrees with that of the other
  // runs.
  for (auto& p : crossing.components[0].exterior) p = {-p.y, p.x};
  struct Case {
    const char* name;
    Region region;
    // Empty when no module size may be reported.
    std::optional<float> module;
  };
  // Doubling both axes doubles 10/21 to 20/21. Stretching x by 1.5 leaves modules wider than high,
  // so no single size fits them.
  const Case cases[] = {
      {"as built", code, 10.0f / 21.0f},
      {"turned", turned, 10.0f / 21.0f},
      {"mirrored", edited([](auto& p) { p.x = -p.x; }), 10.0f / 21.0f},
      {"scaled evenly", edited([](auto& p) { p = {2 * p.x, 2 * p.y}; }), 20.0f / 21.0f},
      {"stretched one way", edited([](auto& p) { p.x *= 1.5f; }), std::nullopt},
      {"a component with a hole", holed, std::nullopt},
      {"a component that is no rectangle", triangle, std::nullopt},
      {"a run across the others", crossing, std::nullopt},
      {"no components", Region{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<float> got = qr_region_module_size(c.region);
    // Stops the test on a mismatch, so that both values are present when they are dereferenced
    // below.
    ASSERT_EQ(got.has_value(), c.module.has_value()) << c.name;
    if (got) {
      EXPECT_NEAR(*got, *c.module, 1e-4f) << c.name;
    }
  }
}

}  // namespace qr_geometry_tests
}  // namespace core::qr_code

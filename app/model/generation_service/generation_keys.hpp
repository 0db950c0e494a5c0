#pragma once
// The 64-bit keys of the generation caches: digests of everything that can
// change a generated body, fed in a fixed order and encoding so that the
// same toolpath and project give the same key in every run. Shapes enter by
// index and geometry revision only.
//
// Encodings (little-endian): a text is its bytes then 0xFF; a stage tag its
// length as 8 bytes then its bytes; an enumeration its variant number as 8
// bytes; a flag one byte; a 32-bit number or float its four bytes (a float's
// bit pattern, so 0.0 and -0.0 differ); a count, index or revision 8 bytes.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/geometry/fill_tune_record.hpp"
#include "core/geometry/sip_hash.hpp"
#include "core/shapes/shape.hpp"

namespace app::generation_service {

using toolpath_model::Toolpath;

// Gathers the small pieces a key is made of and hands them to the hasher a
// buffer at a time (the digest is that of the bytes in order, however they
// are split).
class KeyHasher {
 public:
  // Raw bytes, as the geometry hashing helpers feed them.
  void write(const void* data, std::size_t size) {
    if (size > buffer_.size() - used_) {
      flush();
      if (size >= buffer_.size()) {
        hasher_.write(std::span<const std::byte>(static_cast<const std::byte*>(data), size));
        return;
      }
    }
    if (size == 0) return;
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
  }

  void text(std::string_view value) {
    write(value.data(), value.size());
    const std::uint8_t end = 0xFF;
    write(&end, 1);
  }
  void tag(std::string_view value) {
    word(value.size());
    write(value.data(), value.size());
  }
  template <class E>
  void enumeration(E value) {
    word(static_cast<std::uint64_t>(value));
  }
  void flag(bool value) {
    const std::uint8_t byte = value ? 1 : 0;
    write(&byte, 1);
  }
  void f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
  void u32(std::uint32_t value) {
    const std::array<std::uint8_t, 4> bytes{std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                            std::uint8_t(value >> 24)};
    write(bytes.data(), bytes.size());
  }
  void word(std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = std::uint8_t(value >> (8 * i));
    write(bytes.data(), bytes.size());
  }
  // Each pair's two floats in order, no count in front.
  void points(const std::vector<std::pair<float, float>>& values);

  std::uint64_t finish() const {
    core::geometry::SipHasher13 rest = hasher_;
    rest.write(std::span<const std::byte>(buffer_.data(), used_));
    return rest.finish();
  }

 private:
  void flush() {
    hasher_.write(std::span<const std::byte>(buffer_.data(), used_));
    used_ = 0;
  }

  core::geometry::SipHasher13 hasher_;
  std::array<std::byte, 128> buffer_{};
  std::size_t used_ = 0;
};

// How many entries of the tables feed generation key field `n`: each
// setting row naming it, the record's tool once for all its rows naming it,
// each other field with its number. Every field from 2 to 99 has one.
std::size_t generation_key_field_feeders(int n);

// The generation key fields of the toolpath and the project; the name only
// with `include_name`.
void hash_toolpath_generation_key_fields(const Toolpath& toolpath, const core::project_store::Project& project,
                                         KeyHasher& hasher, bool include_name);
void hash_inlay(const Toolpath& toolpath, KeyHasher& hasher);
void hash_fluting(const Toolpath& toolpath, KeyHasher& hasher);
void hash_vcarve_clearance(const Toolpath& toolpath, KeyHasher& hasher, bool include_step_down);

// The complete body: every field, with the name.
std::uint64_t raw_generation_key(const Toolpath& toolpath, const core::project_store::Project& project);
// Every field but the name, and the clearance partner's tool diameter a
// carve pass takes its rest diameter from (0 when none).
std::uint64_t hash_vcarve_generation_key(const Toolpath& toolpath, const core::project_store::Project& project);
// Each key below holds the fields that do not say they are left out of it
// (toolpath_model::KeyField).
// The body before holding tabs: no tab fields, no V-carve block but the inlay.
std::uint64_t hash_toolpath_before_cnc_tabs_key(const Toolpath& toolpath, const core::project_store::Project& project);
// The canvas preview: no step-downs and no raster options the preview ignores,
// but the tones of a laser image, which the canvas draws it in.
std::uint64_t hash_toolpath_gfx_preview_key(const Toolpath& toolpath, const core::project_store::Project& project);
// What the canvas preview keys of a set of toolpaths read from the project
// rather than from the toolpaths themselves: the unit, safe height and home,
// the revisions of their shapes and the tools of their pocket partners,
// taken when the keys are made. While the same toolpaths still read the same
// from the project, their preview keys stay as they were. The canvas asks
// every frame, so the shapes' revisions, the bulk of it, are kept as they
// are and compared rather than hashed again.
class GfxPreviewProjectReadings {
 public:
  GfxPreviewProjectReadings() = default;
  GfxPreviewProjectReadings(const toolpath_model::ToolpathMap& toolpaths, const core::project_store::Project& project);

  // Whether `toolpaths`, the toolpaths the readings were taken for, read
  // from `project` what they read then.
  bool still_hold(const toolpath_model::ToolpathMap& toolpaths, const core::project_store::Project& project) const;

 private:
  // Every shape index the toolpaths cut, once and in order, with the shape's
  // revision then; kNoShape where the index named no shape.
  static constexpr std::uint64_t kNoShape = ~std::uint64_t{0};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> shape_revisions_;
  // The positions of the toolpaths that read a pocket partner, and the
  // other fields that read the project (theirs and the project's), hashed.
  std::vector<std::size_t> partner_readers_;
  std::uint64_t other_fields_ = 0;
};
// A selection of the project's active drawing.
std::uint64_t composite_plan_key(std::span<const std::uint64_t> shape_indices,
                                 const core::project_store::Project& project);

// The pocket-relevant fields of the settings.
void hash_pocket_preview_config(const core::gcode::gcode::GCodeConfig& config, KeyHasher& hasher);
// The islands whose box touches the shape's box (every island for text and
// regions), then how many were fed.
void hash_toggles_overlapping_shape(const std::vector<core::geometry::fill_tune::FillManualIsland>& toggles,
                                    const core::drawing::Shape& shape, KeyHasher& hasher);

// The rest diameter a V-carve pass takes from its clearance partner's tool:
// only for a carve pass without its own rest diameter and without its own
// clearance; the partner with the highest clearance number present wins.
// 0 when nothing is taken.
float vcarve_partner_rest_diameter(std::string_view name, const core::project_store::Toolpath& converted,
                                   const core::project_store::Project& project);

}  // namespace app::generation_service

#pragma once
// Parsed font faces. The bytes of a font file and what is prepared from them
// once (units per em, kerning pairs) form a SharedFace that any thread may
// hold. A parser face is not safe to share between threads, so every user
// (every FontManager) opens its own FontFace over the shared bytes through
// its own FaceLibrary.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/shape_geometry/fonts/glyph_outline.hpp"
#include "core_types/result.hpp"

namespace core::fonts {

using FontFileBytes = std::shared_ptr<const std::vector<unsigned char>>;

// Horizontal kerning pairs of a face's "kern" table, subtable by subtable.
// Only this table is read, never glyph positioning tables.
class KerningPairs {
 public:
  // Reads the table's horizontal, non-cross-stream format 0 subtables, in
  // both the OpenType (16-bit header) and the Apple (32-bit header) layout.
  // Pair counts are trusted over subtable lengths, which overflow in large
  // tables, as far as the table's bytes reach.
  static KerningPairs from_kern_table(std::span<const unsigned char> table);

  // The unscaled value of the pair in the first subtable that holds it; 0
  // when none does.
  std::int16_t value(std::uint32_t left, std::uint32_t right) const;

  std::size_t subtable_count() const { return subtables_.size(); }

 private:
  struct Pair {
    std::uint32_t glyphs;  // left << 16 | right
    std::int16_t value;
  };
  std::vector<std::vector<Pair>> subtables_;  // each sorted by glyphs
};

// One face of a font file with what is prepared from it at parse time.
struct SharedFace {
  FontFileBytes owner;                  // keeps `bytes` alive; empty for embedded bytes
  std::span<const unsigned char> bytes;
  int index = 0;                        // face index in the file
  std::uint16_t units_per_em = 0;       // 0 when the face reports none
  KerningPairs kerning;
};
using SharedFacePtr = std::shared_ptr<const SharedFace>;

// Parses face `index` of the bytes and prepares its kerning pairs. Fails with
// "Failed to create a shared font face: " and the parser's error name.
core_types::Result<SharedFacePtr> font_arc_from_bytes(FontFileBytes bytes, int index);
// The same over bytes that live for the whole run (the embedded files).
core_types::Result<SharedFacePtr> font_arc_from_static_bytes(std::span<const unsigned char> bytes, int index);

class FaceLibrary;

// A face opened by one FaceLibrary, for one thread at a time.
class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const SharedFace& shared() const { return *shared_; }
  const SharedFacePtr& shared_ptr() const { return shared_; }

  // The face's units per em, 0 when it reports none.
  std::uint16_t units_per_em() const { return shared_->units_per_em; }
  // The glyph of a character in the face's character map, 0 when unmapped.
  std::uint32_t glyph_index(char32_t c) const;
  // The glyph's unscaled horizontal advance, 0 when the face has none.
  std::uint16_t advance(std::uint32_t glyph) const;
  // The glyph's outline in font units, contour after contour, each contour
  // ending back on its start; empty for a glyph without one (a space) and
  // for a glyph that does not load.
  std::vector<OutlineCurve> outline(std::uint32_t glyph) const;
  // The unscaled "kern" table value of the pair, 0 when none.
  std::int16_t kerning(std::uint32_t left, std::uint32_t right) const {
    return shared_->kerning.value(left, right);
  }
  std::string family_name() const;
  std::string postscript_name() const;

 private:
  friend class FaceLibrary;
  struct Native;
  FontFace(SharedFacePtr shared, std::unique_ptr<Native> native);
  SharedFacePtr shared_;
  std::unique_ptr<Native> native_;
};

// One instance of the font parser. Faces it opens must be dropped before it.
class FaceLibrary {
 public:
  FaceLibrary();
  ~FaceLibrary();
  FaceLibrary(const FaceLibrary&) = delete;
  FaceLibrary& operator=(const FaceLibrary&) = delete;

  core_types::Result<std::unique_ptr<FontFace>> open(SharedFacePtr face);
  // How many faces the bytes hold: 1 for a single font, the face count of a
  // collection.
  core_types::Result<int> face_count(std::span<const unsigned char> bytes);
  // The PostScript name of face `index` of the bytes, empty when it has none.
  core_types::Result<std::string> postscript_name(std::span<const unsigned char> bytes, int index);

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

// Whether the bytes start like a font collection ("ttcf").
bool is_font_collection(std::span<const unsigned char> bytes);

// The characters of UTF-8 text; each byte of a malformed sequence becomes
// U+FFFD.
std::u32string utf8_chars(std::string_view text);
bool is_valid_utf8(std::string_view text);

}  // namespace core::fonts

/*
 * Opens fonts through FreeType, reads their metrics, outlines and kerning pairs, and decodes UTF-8
 * text. A font is first parsed into a SharedFace, which keeps the bytes, face index, units per em
 * and kerning but no FreeType object. A FaceLibrary then opens its own FreeType face over those
 * same bytes for each FontFace. FreeType reads them in place, so they must outlive the faces: a
 * SharedFace either owns them or relies on the caller for static data. Advances and outlines come
 * back unscaled, in font units, and a font that cannot be opened gives a failed Result with
 * FreeType's error text.
 */
#include "core/shape_geometry/fonts/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>

namespace core::fonts {

using core_types::Result;

namespace {

// FreeType's error header is a list of macro calls. Defining those macros here turns the list into
// one switch with a case per error code; the header's guard is undefined first so that it can be
// included again.
const char* freetype_error_name(FT_Error code) {
#undef FTERRORS_H_
#define FT_ERROR_START_LIST switch (code) {
#define FT_ERRORDEF(e, v, s) \
  case v:                    \
    return s;
#define FT_ERROR_END_LIST }
#include FT_ERRORS_H
  return "unknown error";
}

std::string parse_failure(FT_Error code) {
  return std::string("Failed to create a shared font face: ") + freetype_error_name(code) + ".";
}

// Reads big-endian, the byte order of font tables: 0x01 0x2C gives 300. There is no bounds check,
// so the caller must make sure that at + 1 lies inside the span.
std::uint16_t u16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t u32(std::span<const unsigned char> b, std::size_t at) {
  // Widened before the shift, since a 16-bit value promotes to int and a set top bit would not fit
  // after shifting.
  return static_cast<std::uint32_t>(u16(b, at)) << 16 | u16(b, at + 2);
}

// FreeType reads face index -1 as "only count the faces"; a named instance
// of a variable font is selected by the upper 16 bits.
FT_Error open_memory_face(FT_Library lib, std::span<const unsigned char> bytes, long index, FT_Face* face) {
  // FreeType does not copy this buffer; it must stay in place until the face is closed.
  return FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                            static_cast<FT_Long>(bytes.size()), index, face);
}

// A FreeType library for a single parse, so that parsing shares no FreeType state with other
// threads.
struct LocalLibrary {
  FT_Library lib = nullptr;
  // Must stay below lib: members are initialised in order, and the other way round lib's nullptr
  // would overwrite the handle just created.
  FT_Error error = FT_Init_FreeType(&lib);
  ~LocalLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

// Opens the face to prove that the bytes parse, copies out what all users of the font share, and
// closes it again. owner is null for static bytes.
Result<SharedFacePtr> parse_shared(FontFileBytes owner, std::span<const unsigned char> bytes, int index) {
  LocalLibrary library;
  if (library.error) return Result<SharedFacePtr>::fail(parse_failure(library.error));
  FT_Face face = nullptr;
  if (FT_Error e = open_memory_face(library.lib, bytes, index, &face)) {
    return Result<SharedFacePtr>::fail(parse_failure(e));
  }
  auto shared = std::make_shared<SharedFace>();
  shared->owner = std::move(owner);
  shared->bytes = bytes;
  shared->index = index;
  // FreeType defines units_per_EM for scalable faces only; a bitmap font gets 0.
  shared->units_per_em = FT_IS_SCALABLE(face) ? face->units_per_EM : 0;
  FT_ULong length = 0;
  // With a null buffer and length 0 FreeType just reports the table's size; the second call
  // fetches the data. A font without the table, or with an unreadable one, keeps empty kerning and
  // is still a success.
  if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) == 0 && length > 0) {
    std::vector<unsigned char> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length) == 0) {
      shared->kerning = KerningPairs::from_kern_table(table);
    }
  }
  FT_Done_Face(face);
  return SharedFacePtr(std::move(shared));
}

}  // namespace

// ---------------------------------------------------------------------------
// Kerning pairs

KerningPairs KerningPairs::from_kern_table(std::span<const unsigned char> t) {
  KerningPairs pairs;
  if (t.size() < 4) return pairs;
  // OpenType: version 0 (16 bits), table count (16 bits); subtable header:
  // version, length, coverage (format in the high byte; bit 0 horizontal,
  // bit 1 minimum values, bit 2 cross-stream).
  // Apple: version 1.0 (32 bits), table count (32 bits); subtable header:
  // length (32 bits), coverage (format in the low byte; bit 15 vertical,
  // bit 14 cross-stream, bit 13 variation), tuple index.
  const bool apple = u16(t, 0) == 1;
  if (apple && t.size() < 8) return pairs;
  std::size_t count = apple ? u32(t, 4) : u16(t, 2);
  std::size_t at = apple ? 8 : 4;
  const std::size_t header = apple ? 8 : 6;
  // Requires the header plus the 8 fixed bytes of a format 0 subtable (pair count and three search
  // fields). This keeps the reads below in range and the subtraction for the available pairs from
  // going below zero.
  for (std::size_t s = 0; s < count && at + header + 8 <= t.size(); ++s) {
    std::size_t length;
    std::uint16_t format;
    bool horizontal;
    if (apple) {
      length = u32(t, at);
      const std::uint16_t coverage = u16(t, at + 4);
      format = coverage & 0xFF;
      horizontal = (coverage & 0xE000) == 0;
    } else {
      length = u16(t, at + 2);
      const std::uint16_t coverage = u16(t, at + 4);
      format = coverage >> 8;
      horizontal = (coverage & 0x1) && !(coverage & 0x6);
    }
    const std::size_t body = at + header;
    if (format != 0) {
      // Other formats are skipped by their stated length.
      if (length < header) break;
      at += length;
      continue;
    }
    // A format 0 subtable ends after its pairs; its 16-bit length wraps in
    // large tables.
    const std::size_t n = u16(t, body);
    // Limits reading to pairs that are really there. With 32 bytes and a body at 10, (32 - 18) / 6
    // = 2 pairs are read even if the count says 5.
    const std::size_t available = (t.size() - (body + 8)) / 6;
    const std::size_t read = std::min(n, available);
    if (horizontal) {
      std::vector<Pair> list;
      list.reserve(read);
      for (std::size_t i = 0; i < read; ++i) {
        const std::size_t p = body + 8 + 6 * i;
        // Packs the left glyph into the upper and the right glyph into the lower 16 bits, so
        // 0x0024 and 0x0039 become 0x00240039 and one integer comparison orders the pairs.
        list.push_back({static_cast<std::uint32_t>(u16(t, p)) << 16 | u16(t, p + 2),
                        static_cast<std::int16_t>(u16(t, p + 4))});
      }
      // The first of equal pairs counts.
      std::stable_sort(list.begin(), list.end(), [](const Pair& a, const Pair& b) { return a.glyphs < b.glyphs; });
      pairs.subtables_.push_back(std::move(list));
    }
    // Steps by the pair count. 11,000 pairs take 6 + 8 + 66,000 = 66,014 bytes, which a 16-bit
    // length would give as 478. A count larger than the data moves past the end and stops the
    // loop.
    at = body + 8 + 6 * n;
  }
  return pairs;
}

// Binary search in each subtable, in file order. The first one that holds the pair decides, even
// with a value of 0; values are not added up. 0 also stands for a pair that is not listed.
std::int16_t KerningPairs::value(std::uint32_t left, std::uint32_t right) const {
  // A larger right glyph would spill into the left half of the key and match a different pair.
  if (left > 0xFFFF || right > 0xFFFF) return 0;
  const std::uint32_t key = left << 16 | right;
  for (const auto& list : subtables_) {
    auto it = std::lower_bound(list.begin(), list.end(), key,
                               [](const Pair& p, std::uint32_t k) { return p.glyphs < k; });
    if (it != list.end() && it->glyphs == key) return it->value;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Shared faces

Result<SharedFacePtr> font_arc_from_bytes(FontFileBytes bytes, int index) {
  if (!bytes) return Result<SharedFacePtr>::fail(parse_failure(FT_Err_Invalid_Argument));
  // Taken in its own statement before the pointer is moved from, because the order in which call
  // arguments are evaluated is not fixed. Moving the pointer leaves the bytes where they are.
  std::span<const unsigned char> view(bytes->data(), bytes->size());
  return parse_shared(std::move(bytes), view, index);
}

// Nothing owns these bytes, so they must live as long as any face made from them.
Result<SharedFacePtr> font_arc_from_static_bytes(std::span<const unsigned char> bytes, int index) {
  return parse_shared(nullptr, bytes, index);
}

bool is_font_collection(std::span<const unsigned char> bytes) {
  return bytes.size() >= 4 && bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f';
}

// ---------------------------------------------------------------------------
// Faces and the parser instance

struct FontFace::Native {
  FT_Face face = nullptr;
  ~Native() {
    if (face) FT_Done_Face(face);
  }
};

FontFace::FontFace(SharedFacePtr shared, std::unique_ptr<Native> native)
    : shared_(std::move(shared)), native_(std::move(native)) {}

// Defined here, where Native is complete, as std::unique_ptr needs in order to delete it.
FontFace::~FontFace() = default;

// Gives 0, the missing-glyph index, for a character the font does not map.
std::uint32_t FontFace::glyph_index(char32_t c) const {
  return FT_Get_Char_Index(native_->face, static_cast<FT_ULong>(c));
}

// Gives 0 when FreeType fails or the value does not fit 16 unsigned bits, so a result of 0 does
// not always mean a zero-width glyph.
std::uint16_t FontFace::advance(std::uint32_t glyph) const {
  FT_Fixed value = 0;
  if (FT_Get_Advance(native_->face, glyph, FT_LOAD_NO_SCALE, &value) != 0) return 0;
  if (value < 0 || value > 0xFFFF) return 0;
  return static_cast<std::uint16_t>(value);
}

namespace {

// FreeType's callbacks pass control and end points but not the start, so the walk remembers where
// the last segment ended.
struct OutlineWalk {
  std::vector<OutlineCurve> curves;
  OutlinePoint at;
};

OutlinePoint outline_point(const FT_Vector* v) {
  return {static_cast<float>(v->x), static_cast<float>(v->y)};
}

// Starts a new contour and stores no curve. FreeType itself emits the closing segment of a contour
// that does not end where it began.
int walk_move(const FT_Vector* to, void* user) {
  static_cast<OutlineWalk*>(user)->at = outline_point(to);
  return 0;
}

int walk_line(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  const OutlinePoint end = outline_point(to);
  w->curves.push_back(OutlineLine{w->at, end});
  w->at = end;
  return 0;
}

int walk_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  const OutlinePoint end = outline_point(to);
  w->curves.push_back(OutlineQuad{w->at, outline_point(control), end});
  w->at = end;
  return 0;
}

int walk_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  const OutlinePoint end = outline_point(to);
  w->curves.push_back(OutlineCubic{w->at, outline_point(c1), outline_point(c2), end});
  w->at = end;
  return 0;
}

}  // namespace

// Gives an empty list for a glyph that fails to load, is no outline, or is blank like a space;
// callers cannot tell these apart.
std::vector<OutlineCurve> FontFace::outline(std::uint32_t glyph) const {
  FT_Face face = native_->face;
  // Loading overwrites the face's single glyph slot although this method is const, so two threads
  // must not use one FontFace at the same time.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return {};
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return {};
  // Zeroing also sets shift and delta to 0, which leaves the coordinates unchanged.
  FT_Outline_Funcs funcs{};
  funcs.move_to = walk_move;
  funcs.line_to = walk_line;
  funcs.conic_to = walk_conic;
  funcs.cubic_to = walk_cubic;
  OutlineWalk walk;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0) return {};
  // The move is spelled out because a member of a local variable is not moved implicitly on
  // return.
  return std::move(walk.curves);
}

std::string FontFace::family_name() const {
  return native_->face->family_name ? native_->face->family_name : "";
}

std::string FontFace::postscript_name() const {
  const char* name = FT_Get_Postscript_Name(native_->face);
  return name ? name : "";
}

struct FaceLibrary::Native {
  FT_Library lib = nullptr;
  FT_Error error = FT_Init_FreeType(&lib);
  ~Native() {
    if (lib) FT_Done_FreeType(lib);
  }
};

// Does not report a failed FreeType start; the error stays in native_ and comes back from the
// methods below.
FaceLibrary::FaceLibrary() : native_(std::make_unique<Native>()) {}
FaceLibrary::~FaceLibrary() = default;

// The new face belongs to this library, and FT_Done_FreeType frees the faces still open, so a
// FontFace must be destroyed before its FaceLibrary.
Result<std::unique_ptr<FontFace>> FaceLibrary::open(SharedFacePtr shared) {
  using R = Result<std::unique_ptr<FontFace>>;
  if (native_->error) return R::fail(parse_failure(native_->error));
  auto native = std::make_unique<FontFace::Native>();
  if (FT_Error e = open_memory_face(native_->lib, shared->bytes, shared->index, &native->face)) {
    // Makes sure that Native's destructor has nothing to close after a failed open.
    native->face = nullptr;
    return R::fail(parse_failure(e));
  }
  return std::unique_ptr<FontFace>(new FontFace(std::move(shared), std::move(native)));
}

Result<int> FaceLibrary::face_count(std::span<const unsigned char> bytes) {
  if (native_->error) return Result<int>::fail(parse_failure(native_->error));
  FT_Face face = nullptr;
  // Index -1 yields a face good for its face count alone, which still has to be closed.
  if (FT_Error e = open_memory_face(native_->lib, bytes, -1, &face)) return Result<int>::fail(parse_failure(e));
  const int count = static_cast<int>(face->num_faces);
  FT_Done_Face(face);
  return count;
}

Result<std::string> FaceLibrary::postscript_name(std::span<const unsigned char> bytes, int index) {
  using R = Result<std::string>;
  if (native_->error) return R::fail(parse_failure(native_->error));
  FT_Face face = nullptr;
  if (FT_Error e = open_memory_face(native_->lib, bytes, index, &face)) return R::fail(parse_failure(e));
  const char* name = FT_Get_Postscript_Name(face);
  // Copied before the face is closed, since the name's memory belongs to the face.
  std::string result = name ? name : "";
  FT_Done_Face(face);
  return result;
}

// ---------------------------------------------------------------------------
// UTF-8

std::u32string utf8_chars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t c = 0;
    // Smallest code point that needs this many bytes. It rejects overlong forms such as 0xC0 0x80,
    // which would decode to 0.
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07, min = 0x10000;
    }
    // Checks the remaining length before any continuation byte is read. A stray continuation byte
    // or a lead byte from 0xF8 up leaves len at 0 and is invalid too.
    bool valid = len != 0 && i + len <= n;
    for (std::size_t k = 1; valid && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) valid = false;
      else c = c << 6 | (s[i + k] & 0x3F);
    }
    // Surrogates are not characters in UTF-8: 0xED 0xA0 0x80 would give 0xD800 and so becomes
    // three U+FFFD, one per byte.
    if (valid && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (valid) {
      out.push_back(c);
      i += len;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  // Every malformed byte decodes to U+FFFD; so does a well-formed U+FFFD.
  const std::u32string chars = utf8_chars(text);
  const auto replaced = std::count(chars.begin(), chars.end(), U'\uFFFD');
  std::ptrdiff_t written = 0;
  for (std::size_t at = text.find("\xEF\xBF\xBD"); at != std::string_view::npos; at = text.find("\xEF\xBF\xBD", at + 3)) {
    ++written;
  }
  // 0xEF cannot be a continuation byte, so the decoder meets each written U+FFFD at its start and
  // counts it. Any surplus therefore comes from malformed bytes: "a" followed by 0xFF has one
  // replaced and none written, hence false.
  return replaced == written;
}

}  // namespace core::fonts

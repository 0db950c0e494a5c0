/*
 * Queries fontconfig for installed outline fonts and copies each match into an InstalledFace,
 * which the public functions then sort, filter or classify. Every listing goes through one routine
 * that holds a reference to the shared configuration while it runs, so no fontconfig pointer
 * escapes to callers. Family lookups narrow that listing to an exact name and rank it by closeness
 * to a wanted face. The file lookup relies on this ranking, and a face's style is judged both by
 * its style name and by its weight and slant.
 */
#include "core/shape_geometry/fonts/fontconfig_source.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

namespace core::fonts::fontconfig {

namespace {

// The configuration of the run. It is never destroyed at exit, so a listing
// still running on another thread cannot outlive it.
std::mutex config_mutex;
FcConfig* config = nullptr;

// A counted reference to the configuration, loaded on first use.
class ConfigRef {
 public:
  // The mutex covers loading and taking the reference, not the listing that follows. A failed load
  // leaves the shared pointer null, so get() returns null here and the next ConfigRef tries to
  // load again.
  ConfigRef() {
    std::lock_guard lock(config_mutex);
    if (!config) config = FcInitLoadConfigAndFonts();
    if (config) ref_ = FcConfigReference(config);
  }
  ~ConfigRef() {
    if (ref_) FcConfigDestroy(ref_);
  }
  // A copy would hold the same counted reference and release it twice.
  ConfigRef(const ConfigRef&) = delete;
  ConfigRef& operator=(const ConfigRef&) = delete;
  FcConfig* get() const { return ref_; }

 private:
  FcConfig* ref_ = nullptr;
};

// Nothing is returned once `i` is past the last value, which is how callers find the end of a
// list. The text is copied because fontconfig's pointer belongs to the pattern.
std::optional<std::string> string_at(FcPattern* p, const char* object, int i) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, i, &s) != FcResultMatch || !s) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(s));
}

// A number of the pattern; a range (a variable font's axis) gives the value
// nearest to `usual` inside it.
std::optional<double> number_of(FcPattern* p, const char* object, double usual) {
  FcValue v;
  if (FcPatternGet(p, object, 0, &v) != FcResultMatch) return std::nullopt;
  switch (v.type) {
    case FcTypeInteger:
      return static_cast<double>(v.u.i);
    case FcTypeDouble:
      return v.u.d;
    case FcTypeRange: {
      double begin = 0, end = 0;
      if (!FcRangeGetDouble(v.u.r, &begin, &end)) return std::nullopt;
      // With a usual value of 80, a range of 0 to 210 gives 80, while a range of 100 to 200 gives
      // 100.
      return std::clamp(usual, begin, end);
    }
    default:
      return std::nullopt;
  }
}

std::vector<InstalledFace> list(const char* family) {
  std::vector<InstalledFace> faces;
  ConfigRef cfg;
  // A missing configuration gives an empty list here, the same as having no fonts; installed_faces
  // checks for it separately to report an error.
  if (!cfg.get()) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Fontconfig's listing compares families ignoring case and spaces: a
  // superset of the exact match that the caller filters afterwards.
  if (family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // Only the properties named here are present in the listed patterns, so a new field of
  // InstalledFace that reads another one must add it. The null that ends the variable arguments
  // has to be passed as a pointer type.
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME,
                                          FC_SLANT, FC_WEIGHT, FC_WIDTH, static_cast<char*>(nullptr));
  FcFontSet* set = FcFontList(cfg.get(), pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (!set) return faces;
  faces.reserve(static_cast<std::size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    auto file = string_at(p, FC_FILE, 0);
    if (!file || file->empty()) continue;
    InstalledFace face;
    face.file = *file;
    int index = 0;
    if (FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
    // Families keep fontconfig's order, because discover_fonts takes the first one as the name to
    // list.
    for (int k = 0;; ++k) {
      auto name = string_at(p, FC_FAMILY, k);
      if (!name) break;
      face.families.push_back(std::move(*name));
    }
    face.style_name = string_at(p, FC_STYLE, 0).value_or("");
    face.full_name = string_at(p, FC_FULLNAME, 0);
    face.postscript_name = string_at(p, FC_POSTSCRIPT_NAME, 0);
    const double slant = number_of(p, FC_SLANT, FC_SLANT_ROMAN).value_or(FC_SLANT_ROMAN);
    // Fontconfig's oblique value (110) is above its italic one (100), so oblique has to be tested
    // first.
    face.slant = slant >= FC_SLANT_OBLIQUE ? Slant::Oblique : slant >= FC_SLANT_ITALIC ? Slant::Italic : Slant::Normal;
    // Fontconfig counts weight on its own scale, where regular is 80 and bold is 200; the
    // conversion gives 400 and 700, the scale that the ranking and the 600 threshold for bold
    // expect.
    face.weight = FcWeightToOpenTypeDouble(number_of(p, FC_WEIGHT, FC_WEIGHT_REGULAR).value_or(FC_WEIGHT_REGULAR));
    face.width = static_cast<int>(std::lround(number_of(p, FC_WIDTH, FC_WIDTH_NORMAL).value_or(FC_WIDTH_NORMAL)));
    faces.push_back(std::move(face));
  }
  // Frees the patterns too, which is fine only because every string was copied into the faces.
  FcFontSetDestroy(set);
  return faces;
}

// Compares the paths as plain strings; the index separates faces that share one collection file.
bool by_file(const InstalledFace& a, const InstalledFace& b) {
  return std::tie(a.file.native(), a.index) < std::tie(b.file.native(), b.index);
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Leaves bytes outside A to Z alone, so UTF-8 text stays intact and the result does not depend on
// the locale.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

FontFaceStyle face_of(bool bold, bool italic) {
  if (bold && italic) return FontFaceStyle::BoldItalic;
  if (bold) return FontFaceStyle::Bold;
  if (italic) return FontFaceStyle::Italic;
  return FontFaceStyle::Regular;
}

}  // namespace

core_types::Result<std::vector<InstalledFace>> installed_faces() {
  {
    ConfigRef cfg;
    if (!cfg.get()) {
      return core_types::Result<std::vector<InstalledFace>>::fail(
          "Fontconfig could not read its configuration.");
    }
  }
  // The reference taken for the check is already released; the listing takes its own.
  auto faces = list(nullptr);
  std::sort(faces.begin(), faces.end(), by_file);
  return faces;
}

std::vector<InstalledFace> family_faces(std::string_view family, FontFaceStyle wanted) {
  const std::string name(family);
  auto faces = list(name.c_str());
  // Any of the face's names may match, not just the first, so a face can be found under a name
  // that discover_fonts does not list.
  std::erase_if(faces, [&](const InstalledFace& f) {
    return std::find(f.families.begin(), f.families.end(), name) == f.families.end();
  });
  const bool bold = wanted == FontFaceStyle::Bold || wanted == FontFaceStyle::BoldItalic;
  const bool italic = wanted == FontFaceStyle::Italic || wanted == FontFaceStyle::BoldItalic;
  const double wanted_weight = bold ? 700 : 400;
  auto rank = [&](const InstalledFace& f) {
    // Compared left to right, smaller first. Weight counts before slant: for a wanted Italic, an
    // upright face of weight 400 ranks (0, 0, true), ahead of a slanted one of weight 500 at (0,
    // 100, false).
    return std::make_tuple(std::abs(f.width - 100), std::abs(f.weight - wanted_weight),
                           (f.slant != Slant::Normal) != italic);
  };
  // This first sort settles ties: the second one is stable, so faces of equal rank stay in file
  // and index order.
  std::stable_sort(faces.begin(), faces.end(), by_file);
  std::stable_sort(faces.begin(), faces.end(),
                   [&](const InstalledFace& a, const InstalledFace& b) { return rank(a) < rank(b); });
  return faces;
}

FontFamilies discover_fonts() {
  FontFamilies families;
  for (const InstalledFace& face : list(nullptr)) {
    if (face.families.empty() || face.families.front().empty()) continue;
    const std::string& name = face.families.front();
    // Later faces of a family change nothing, since the entry depends on the name alone.
    families.try_emplace(name, FontMetadata{name, std::nullopt});
  }
  return families;
}

FontFaceStyle face_from_style_name(std::string_view style_name) {
  const std::string s = ascii_lower(style_name);
  const bool italic = contains(s, "italic") || contains(s, "oblique");
  const bool bold = contains(s, "bold") || contains(s, "black") || contains(s, "heavy") || contains(s, "semibold") ||
                    contains(s, "demibold");
  // A name with none of these words, such as "Light", "Medium" or an empty one, counts as Regular.
  return face_of(bold, italic);
}

FontFaceStyle face_from_traits(const InstalledFace& face) {
  return face_of(face.weight >= 600, face.slant != Slant::Normal);
}

std::optional<std::pair<std::filesystem::path, std::string>> font_file_for_face(std::string_view family,
                                                                                 FontFaceStyle face) {
  std::optional<std::pair<std::filesystem::path, std::string>> by_traits;
  for (const InstalledFace& f : family_faces(family, face)) {
    if (f.file.empty()) continue;
    std::string postscript = f.postscript_name.value_or("");
    if (face_from_style_name(f.style_name) == face) return std::make_pair(f.file, std::move(postscript));
    // Kept only as a fallback while the search for a matching style name goes on. A face named
    // "Demi" with weight 600 reads as Regular by name but Bold by traits, so it serves as Bold
    // when no style name says so.
    if (!by_traits && face_from_traits(f) == face) by_traits = std::make_pair(f.file, std::move(postscript));
  }
  return by_traits;
}

StyleSupport family_style_support(std::string_view family) {
  StyleSupport support;
  auto note = [&](FontFaceStyle face) {
    if (face == FontFaceStyle::Bold) support.has_bold = true;
    if (face == FontFaceStyle::Italic) support.has_italic = true;
    if (face == FontFaceStyle::BoldItalic) support.has_bold_italic = true;
  };
  for (const InstalledFace& f : family_faces(family, FontFaceStyle::Regular)) {
    // Both judgements are recorded, so one face can set two flags: style name "Bold" on a slanted
    // face of weight 700 sets bold and bold italic. Regular has no flag.
    note(face_from_style_name(f.style_name));
    note(face_from_traits(f));
  }
  return support;
}

namespace detail {
void reload_configuration() {
  std::lock_guard lock(config_mutex);
  // Gives up only the shared reference; a ConfigRef still alive keeps the configuration until it
  // ends. The pointer must become null, as that is what makes the next ConfigRef load again.
  if (config) FcConfigDestroy(config);
  config = nullptr;
}
}  // namespace detail

}  // namespace core::fonts::fontconfig

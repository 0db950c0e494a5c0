/*
 * Merges the built-in icon tree and the user's saved SVG files into one catalogue and answers
 * queries on it. `build` walks the built-in tree first, notes its category keys, then files each
 * user folder under the key its name resolves to, and sorts last. Folder names found on disk and
 * names typed for a new category can pass through the same `resolve_category_dir_name`, so both
 * meet at one key. `cached` keeps a built catalogue in UiMemory; the functions that create folders
 * or delete icons leave that copy alone, so callers drop it with `forget_cached_catalog` after a
 * change.
 */
#include "app/model/vector_library/catalog.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/vector_library_slots.hpp"
#include "app/platform/app_paths.hpp"
#include "core_types/ascii_case.hpp"
#include "core_types/blank_text.hpp"
#include "core_types/outside_file.hpp"
#include "core_types/utf8.hpp"

namespace app::vector_library::catalog {

namespace fs = std::filesystem;
namespace bt = core_types::blank_text;

namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
using core_types::ascii_case::lowered;
using core_types::ascii_case::to_lower;

// What reading or writing the library says without a data folder.
constexpr const char* kNoLibraryFolder = "Could not resolve vector library directory.";

// The upper-case form of the character at the start of `word` (UTF-8):
// ASCII and the Latin-1 letters; others stay as they are.
std::string upper_first(std::string_view word) {
  if (word.empty()) return {};
  const auto c0 = static_cast<unsigned char>(word[0]);
  if (c0 >= 'a' && c0 <= 'z') return std::string(1, static_cast<char>(c0 - 'a' + 'A')) + std::string(word.substr(1));
  // In UTF-8 the letters U+00C0 to U+00FF are 0xC3 and one more byte, and the small letters lie
  // 0x20 above their capitals: C3 A9 (e acute) becomes C3 89.
  if (c0 == 0xC3 && word.size() >= 2) {
    const auto c1 = static_cast<unsigned char>(word[1]);
    if (c1 == 0x9F) return "SS" + std::string(word.substr(2));  // sharp s
    // 0xB7 is the division sign, which has no capital. 0xBF (y with diaeresis) is left out because
    // its capital lies outside Latin-1.
    if (c1 >= 0xA0 && c1 <= 0xBE && c1 != 0xB7) {
      std::string out(word);
      out[1] = static_cast<char>(c1 - 0x20);
      return out;
    }
  }
  return std::string(word);
}

// Joins the words with single spaces, so runs of blanks and blanks at either end vanish from the
// result.
std::string title_words(std::string_view text) {
  std::string out;
  bt::for_each_word(text, [&](std::string_view word) {
    if (!out.empty()) out += ' ';
    out += upper_first(word);
  });
  return out;
}

// The stem goes into ids and display names as text, so a file name that is not valid UTF-8 is
// swapped for a fixed word here. The real name stays in the entry's `user_path`.
std::string stem_of(const fs::path& path) {
  const std::string stem = path.stem().string();
  return core_types::is_valid_utf8(stem) ? stem : std::string("icon");
}

// "{prefix}" of a folder name as text, invalid bytes replaced.
std::string lossy_text(const std::string& bytes) {
  // The check covers the whole name. Once it fails, each byte from 0x80 up becomes one U+FFFD, so
  // a two-byte letter in such a name turns into two of them.
  if (core_types::is_valid_utf8(bytes)) return bytes;
  std::string out;
  for (char c : bytes) out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : std::string("\xEF\xBF\xBD");
  return out;
}

// The sort is stable and `build` adds built-in entries before user ones, so with equal stems the
// built-in icon comes first.
void sort_lists(VectorLibraryCatalog& catalog) {
  for (auto& [key, list] : catalog.categories) {
    std::stable_sort(list.begin(), list.end(),
                     [](const VectorLibraryEntry& a, const VectorLibraryEntry& b) { return a.stem < b.stem; });
  }
}

// Adds the icons directly inside `folder` under `key`, without going into sub-folders. The key is
// created in the map only when a first icon is accepted, so an empty or unreadable folder does not
// show up as a category.
void read_user_folder(VectorLibraryCatalog& catalog, const fs::path& folder, const std::string& key) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    // `is_regular_file` follows links, so links need their own test. Pipes and devices drop out
    // here, before anything opens them.
    if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
    const fs::path& path = it->path();
    // The extension is compared exactly: "Logo.SVG" is passed over.
    if (path.extension().string() != ".svg") continue;
    core_types::outside_file::ReadOptions options;
    options.max_bytes = kMaxIconBytes;
    options.kind = "a library icon";
    options.utf8 = false;
    const core_types::Result<std::string> bytes = core_types::outside_file::read(path, options);
    // One bad file does not stop the scan: a file that cannot be read, is over the limit or is
    // empty is left out without a message.
    if (!bytes.ok() || bytes->empty()) continue;
    VectorLibraryEntry entry;
    entry.stem = stem_of(path);
    // Built from the resolved key, not the folder's own name: "food-drink/a.svg" filed under
    // "Food_Drink" gets the id "user:Food_Drink:a".
    entry.id = "user:" + key + ":" + entry.stem;
    entry.category = key;
    entry.display_name = display_name_from_stem(entry.stem);
    entry.user_path = path;
    entry.svg_bytes = std::make_shared<const std::string>(*bytes);
    entry.is_user = true;
    catalog.categories[key].push_back(std::move(entry));
  }
}

// Writes `c` as "-" unless nothing was written yet or the last is "-".
void dash(std::string& out) {
  if (!out.empty() && out.back() != '-') out += '-';
}

// Needed after `dash`, which cannot know whether more text follows: "Icons !" first gives
// "Icons-", since the blank adds a dash and the "!" adds nothing.
void drop_trailing_dashes(std::string& out) {
  while (!out.empty() && out.back() == '-') out.pop_back();
}

// Walks the code points of `s`, giving each as its bytes.
template <class F>
void for_each_char(std::string_view s, F&& each) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The first byte gives the length; a stray continuation byte counts as a character of its own.
    // The length is then cut to what is left, so a sequence broken off at the end stays in bounds.
    // Each piece has at least one byte, which lets the callbacks read `ch[0]`.
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    n = std::min(n, s.size() - i);
    each(s.substr(i, n));
    i += n;
  }
}

bool is_blank_char(std::string_view ch) { return bt::blank_at(ch, 0) == ch.size(); }

// Compares whole components rather than text, so "/data/vector_library2" does not count as lying
// below "/data/vector_library". Equal paths do pass; the caller rules those out itself.
bool starts_with_components(const fs::path& path, const fs::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *b) return false;
  }
  return true;
}

}  // namespace

std::string human_category_name(std::string_view key) {
  // These two keys are spelled out because the general rule only turns separators into spaces and
  // cannot bring back the "&".
  if (key == "Nature_Outdoors") return "Nature & Outdoors";
  if (key == "Food_Drink") return "Food & Drink";
  if (key == kAllCategories) return "All";
  std::string spaced(key);
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  std::replace(spaced.begin(), spaced.end(), '_', ' ');
  return title_words(spaced);
}

std::string display_name_from_stem(std::string_view stem) {
  std::string_view text = bt::trim(stem);
  const std::size_t dash_at = text.find('-');
  // A leading number only orders the files and is not shown: "01-wall-clock" has its first dash at
  // 2 with digits before it, leaving "wall-clock" and so "Wall Clock". With the dash at 0 the
  // tested range is empty and passes, so "-lead" gives "Lead"; "a1-b" keeps its front part.
  if (dash_at != std::string_view::npos &&
      std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(dash_at), ascii_digit)) {
    text.remove_prefix(dash_at + 1);
  }
  std::string spaced(text);
  std::replace(spaced.begin(), spaced.end(), '-', ' ');
  return title_words(spaced);
}

// Keeps ASCII letters, digits and dashes, and drops other characters that are not blank. In "Food
// & Drink" the first blank adds a dash, "&" adds nothing and the second blank finds a dash already
// there, giving "food-drink". Typed dashes and underscores are not merged: "a__b" gives "a--b".
// The result is empty when nothing usable remains.
std::string sanitize_category_name(std::string_view name) {
  std::string out;
  for_each_char(bt::trim(name), [&](std::string_view ch) {
    const char c = ch[0];
    if (ch.size() == 1 && c == '_') {
      out += '-';
    } else if (ch.size() == 1 && (c == '-' || ascii_digit(c) || ascii_letter(c))) {
      out += c;
    } else if (is_blank_char(ch)) {
      dash(out);
    }
  });
  drop_trailing_dashes(out);
  return lowered(out);
}

// Gives a form for comparing only, not for naming a folder. Unlike `sanitize_category_name` it
// also merges dashes and underscores and drops them at the front, so "Food_Drink", "food-drink"
// and "Food & Drink" all become "food-drink".
std::string normalize_category_for_match(std::string_view name) {
  std::string out;
  for_each_char(bt::trim(name), [&](std::string_view ch) {
    const char c = ch[0];
    if (ch.size() == 1 && (ascii_letter(c) || ascii_digit(c))) {
      out += to_lower(c);
    } else if ((ch.size() == 1 && (c == '-' || c == '_')) || is_blank_char(ch)) {
      dash(out);
    }
  });
  drop_trailing_dashes(out);
  return out;
}

std::string resolve_category_dir_name(std::string_view name, std::span<const std::string> known_keys) {
  const std::string wanted = normalize_category_for_match(name);
  // A name without ASCII letters or digits normalizes to nothing, and must not match a key that
  // does so too.
  if (!wanted.empty()) {
    for (const std::string& key : known_keys) {
      // Returns the key in its own spelling, so that the folder joins the existing category. If
      // several keys match, the first one wins.
      if (normalize_category_for_match(key) == wanted) return key;
    }
  }
  return sanitize_category_name(name);
}

// `prefix` is the category key built up so far. An empty one marks the root, whose files belong to
// no category and are skipped. Deeper folders extend it with "/", so icons in "A/B" get the key
// "A/B". Entries come out in the tree's stored order.
std::vector<VectorLibraryEntry> walk_bundled_svg_files(const BundledNode& directory, std::string_view prefix) {
  std::vector<VectorLibraryEntry> out;
  for (const BundledNode& node : directory.entries) {
    const fs::path path(node.path);
    if (!node.is_directory) {
      if (prefix.empty() || path.extension().string() != ".svg") continue;
      VectorLibraryEntry entry;
      entry.stem = stem_of(path);
      entry.id = "bundled:" + std::string(prefix) + ":" + entry.stem;
      entry.category = std::string(prefix);
      entry.display_name = display_name_from_stem(entry.stem);
      // The bytes are shared with the node, not copied. A node without bytes gets an empty string,
      // so `svg_bytes` can be dereferenced for each entry made here.
      entry.svg_bytes = node.bytes ? node.bytes : std::make_shared<const std::string>();
      out.push_back(std::move(entry));
      continue;
    }
    const std::string last = path.filename().string();
    // Skips the hidden folder together with all that lies below it.
    if (last.starts_with('.')) continue;
    const std::string inner = prefix.empty() ? last : std::string(prefix) + "/" + last;
    std::vector<VectorLibraryEntry> below = walk_bundled_svg_files(node, inner);
    std::move(below.begin(), below.end(), std::back_inserter(out));
  }
  return out;
}

BundledNode bundled_tree_from_files(std::span<const BundledFile> files) {
  BundledNode root;
  root.is_directory = true;
  for (const BundledFile& file : files) {
    BundledNode* folder = &root;
    std::string_view rest = file.path;
    std::string walked;
    // Goes down one folder per slash, starting from the root for each file. For "Animals/ant.svg"
    // the slash is at 7, so `walked` becomes "Animals", that folder is found or made, and `rest`
    // shrinks to "ant.svg", which has no slash and ends the loop.
    for (std::size_t slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
      walked += walked.empty() ? std::string(rest.substr(0, slash)) : "/" + std::string(rest.substr(0, slash));
      auto it = std::find_if(folder->entries.begin(), folder->entries.end(),
                             [&](const BundledNode& n) { return n.is_directory && n.path == walked; });
      if (it == folder->entries.end()) {
        BundledNode made;
        made.path = walked;
        made.is_directory = true;
        folder->entries.push_back(std::move(made));
        it = std::prev(folder->entries.end());
      }
      // Later insertions in this pass go into this folder's own `entries`. The vector that holds
      // the folder is not touched again meanwhile, so the pointer stays valid.
      folder = &*it;
      rest.remove_prefix(slash + 1);
    }
    BundledNode leaf;
    leaf.path = std::string(file.path);
    leaf.bytes = std::make_shared<const std::string>(file.bytes);
    folder->entries.push_back(std::move(leaf));
  }
  return root;
}

const BundledNode& bundled_vector_library() {
  // Built on the first call and kept until the program ends; catalogue entries share its icon
  // bytes.
  static const BundledNode tree = bundled_tree_from_files(bundled_vector_library_files());
  return tree;
}

std::vector<std::string> VectorLibraryCatalog::keys() const {
  std::vector<std::string> out;
  for (const auto& [key, list] : categories) out.push_back(key);
  return out;
}

VectorLibraryCatalog VectorLibraryCatalog::build(const BundledNode& bundled,
                                                 const std::optional<fs::path>& data_dir) {
  VectorLibraryCatalog catalog;
  for (VectorLibraryEntry& entry : walk_bundled_svg_files(bundled, "")) {
    std::string key = entry.category;
    catalog.categories[key].push_back(std::move(entry));
  }
  // Taken before the user's folders are read, so a folder is matched against built-in keys only
  // and its key does not depend on the order in which the disk lists folders. "My Stuff" and
  // "my-stuff" still meet, as both sanitize to "my-stuff".
  const std::vector<std::string> known = catalog.keys();
  if (data_dir) {
    std::error_code ec;
    fs::directory_iterator it(*data_dir / "vector_library", ec);
    // A missing library folder is an ordinary case and leaves the built-in icons alone in the
    // catalogue.
    if (!ec) {
      for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code type_ec;
        if (it->is_symlink(type_ec) || !it->is_directory(type_ec)) continue;
        const std::string name = lossy_text(it->path().filename().string());
        if (name.starts_with('.')) continue;
        // The cleaned-up name serves only to find the key; the folder is read through its real
        // path.
        read_user_folder(catalog, it->path(), resolve_category_dir_name(name, known));
      }
    }
  }
  sort_lists(catalog);
  return catalog;
}

VectorLibraryCatalog VectorLibraryCatalog::cached(ui_memory::UiMemory& memory) {
  // A held catalogue is returned without looking at the disk, so files added or removed since it
  // was built do not show.
  if (auto held = memory.get(slots::vector_library_catalog)) return std::move(*held);
  VectorLibraryCatalog catalog = build(bundled_vector_library(), app_paths::AppPaths::data_dir());
  memory.set(slots::vector_library_catalog, catalog);
  return catalog;
}

void forget_cached_catalog(ui_memory::UiMemory& memory) { memory.remove(slots::vector_library_catalog); }

// The pointers lead into `catalog`, so it must outlive them and its lists must not change
// meanwhile. `category` is compared as a literal key: to search everywhere pass no category, not
// "__all__".
std::vector<const VectorLibraryEntry*> VectorLibraryCatalog::search(const VectorLibraryCatalog& catalog,
                                                                    const std::optional<std::string>& category,
                                                                    std::string_view query) {
  const std::string q = lowered(bt::trim(query));
  auto has = [&](const std::string& text) { return lowered(text).find(q) != std::string::npos; };
  std::vector<const VectorLibraryEntry*> out;
  for (const auto& [key, list] : catalog.categories) {
    for (const VectorLibraryEntry& entry : list) {
      if (category && *category != entry.category) continue;
      if (q.empty() || has(entry.display_name) || has(entry.stem) || has(entry.category)) out.push_back(&entry);
    }
  }
  return out;
}

namespace {
// Sorts by the shown name, not the key: "my-stuff" is shown as "My Stuff" and comes before
// "Nature_Outdoors", though byte order would put lower-case keys last.
std::vector<std::string> by_display_name(std::vector<std::string> keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return human_category_name(a) < human_category_name(b);
  });
  return keys;
}
}  // namespace

std::vector<std::string> VectorLibraryCatalog::sorted_sidebar_category_names(const VectorLibraryCatalog& catalog) {
  std::vector<std::string> out = by_display_name(catalog.keys());
  // Added after the sort, or a category shown as "Air" would come before "All".
  out.insert(out.begin(), std::string(kAllCategories));
  return out;
}

std::size_t VectorLibraryCatalog::entry_count_for_sidebar_category(const VectorLibraryCatalog& catalog,
                                                                   std::string_view key) {
  if (key == kAllCategories) {
    std::size_t sum = 0;
    for (const auto& [k, list] : catalog.categories) sum += list.size();
    return sum;
  }
  const auto it = catalog.categories.find(std::string(key));
  return it == catalog.categories.end() ? 0 : it->second.size();
}

std::vector<std::string> all_category_names_for_menu(const VectorLibraryCatalog& catalog) {
  std::vector<std::string> keys = catalog.keys();
  if (!catalog.categories.contains(std::string(kUserShapes))) keys.emplace_back(kUserShapes);
  return by_display_name(std::move(keys));
}

std::optional<fs::path> library_dir() {
  const auto data = app_paths::AppPaths::data_dir();
  if (!data) return std::nullopt;
  return *data / "vector_library";
}

core_types::Result<fs::path> ensure_user_category_dir_in(const std::optional<fs::path>& data_dir,
                                                         std::string_view name,
                                                         const std::optional<std::vector<std::string>>& known_keys) {
  const std::string folder =
      known_keys ? resolve_category_dir_name(name, *known_keys) : sanitize_category_name(name);
  // Checked before the data folder, so an unusable name is reported as such even when there is no
  // data folder.
  if (folder.empty()) return core_types::Error("Category name is required.");
  if (!data_dir) return core_types::Error(kNoLibraryFolder);
  const fs::path path = *data_dir / "vector_library" / folder;
  std::error_code ec;
  // Also makes "vector_library" itself when needed. A folder that already exists is no error.
  fs::create_directories(path, ec);
  if (ec) return core_types::Error("Failed to create category folder: " + ec.message());
  return path;
}

core_types::Result<fs::path> ensure_user_category_dir(std::string_view name,
                                                      const std::optional<std::vector<std::string>>& known_keys) {
  return ensure_user_category_dir_in(app_paths::AppPaths::data_dir(), name, known_keys);
}

// Only picks a name and creates nothing, so two calls without writing the file in between give the
// same path. "My Logo.final" becomes "my-logo-final.svg", then "my-logo-final-2.svg" once that is
// taken.
fs::path unique_svg_path(const fs::path& folder, std::string_view name) {
  std::string base;
  for_each_char(bt::trim(name), [&](std::string_view ch) {
    const char c = ch[0];
    if (ch.size() == 1 && c == '_') {
      base += '-';
    } else if (ch.size() == 1 && (c == '-' || ascii_digit(c))) {
      base += c;
    } else if (ch.size() == 1 && ascii_letter(c)) {
      base += to_lower(c);
    } else if ((ch.size() == 1 && c == '.') || is_blank_char(ch)) {
      dash(base);
    }
  });
  drop_trailing_dashes(base);
  if (base.empty()) base = "shape";
  // `symlink_status` looks at the link itself, so a link whose target is gone still counts as
  // taken.
  auto free = [](const fs::path& p) {
    std::error_code ec;
    (void)fs::symlink_status(p, ec);
    return static_cast<bool>(ec);
  };
  fs::path candidate = folder / (base + ".svg");
  for (unsigned n = 2; !free(candidate); ++n) candidate = folder / (base + "-" + std::to_string(n) + ".svg");
  return candidate;
}

core_types::Status delete_user_library_entry_in(const std::optional<fs::path>& data_dir,
                                                const VectorLibraryEntry& entry) {
  if (!entry.is_user) return core_types::Error("Only user-saved icons can be deleted.");
  if (!entry.user_path) return core_types::Error("Missing file path for user icon.");
  std::error_code ec;
  if (!fs::is_regular_file(*entry.user_path, ec)) return core_types::Error("Icon file no longer exists.");
  if (!data_dir) return core_types::Error(kNoLibraryFolder);
  // Both sides resolved, so that ".." or a link cannot lead out of the folder.
  const fs::path file = fs::weakly_canonical(*entry.user_path, ec);
  // A successful second call would clear `ec`, so it runs only if the first path resolved.
  // Otherwise `base` stays empty and the refusal below applies.
  const fs::path base = ec ? fs::path() : fs::weakly_canonical(*data_dir / "vector_library", ec);
  if (ec || base.empty() || !starts_with_components(file, base) || file == base) {
    return core_types::Error("Refusing to delete a file outside the vector library.");
  }
  // `remove` returns false without an error when the file has vanished since the check above,
  // hence the separate "not found" text.
  if (!fs::remove(file, ec) || ec) {
    return core_types::Error("Failed to delete icon: " + (ec ? ec.message() : std::string("not found")));
  }
  return {};
}

core_types::Status delete_user_library_entry(const VectorLibraryEntry& entry) {
  return delete_user_library_entry_in(app_paths::AppPaths::data_dir(), entry);
}

}  // namespace app::vector_library::catalog

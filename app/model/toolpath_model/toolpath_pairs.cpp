/*
 * Ties toolpaths into pairs and series through the endings of their names, such as a roughing and
 * a finishing pass over one base. The same endings are used to build names, to strip them back to
 * the base and to find partners in an ordered list, so builders and parsers must change together.
 * Inserting a pair rebuilds the store to keep its place in the order. The order checks gather the
 * bases that are out of order, and the warning joins their findings into one text.
 */
#include "app/model/toolpath_model/toolpath_pairs.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

namespace app::toolpath_model {

namespace {

// Each ending starts with a space and is matched exactly, so changing one cuts the tie to names
// already stored with the old text.
constexpr std::string_view kRoughing = " (roughing)";
constexpr std::string_view kFinishing = " (finishing)";
constexpr std::string_view kClearance = " (clearance)";
constexpr std::string_view kVcarve = " (v-carve)";
constexpr std::string_view kPocket = " (pocket)";
constexpr std::string_view kPlug = " (plug)";
// Only the opening part, as the number and the bracket follow. The space at the end keeps it from
// matching the plain " (clearance)".
constexpr std::string_view kNumberedClearance = " (clearance ";

std::string joined(std::string_view base, std::string_view suffix) {
  std::string out(base);
  out += suffix;
  return out;
}

// An unsigned decimal with one optional leading '+', digits only, that fits
// T; none otherwise (also for the empty text).
template <class T>
std::optional<T> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Checking the digits first turns away signs and spaces, so "++2" and "-2" give none.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  T value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for T is reported as an error here and gives none instead of wrapping.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The base of a name ending in `suffix` with something before it.
std::optional<std::string_view> base_before(std::string_view name, std::string_view suffix) {
  // A name that is nothing but the suffix has no base, so the sizes may not be equal.
  if (name.size() <= suffix.size() || !name.ends_with(suffix)) return std::nullopt;
  return name.substr(0, name.size() - suffix.size());
}

using Positions = std::unordered_map<std::string_view, std::size_t>;

// The position of each name in the list (the first, should one repeat).
Positions positions_of(const std::vector<std::string>& names) {
  // The keys are views into the list's strings, so the list must outlive the map and stay
  // unchanged.
  Positions at;
  // emplace leaves an existing key alone, which is what keeps the first position of a repeated
  // name.
  for (std::size_t i = 0; i < names.size(); ++i) at.emplace(names[i], i);
  return at;
}

// A name that is not in the list gives false, so a missing partner is never reported as out of
// order.
bool listed_after(const Positions& at, const std::string& name, std::size_t i) {
  const auto it = at.find(name);
  return it != at.end() && it->second > i;
}

bool listed_before(const Positions& at, const std::string& name, std::size_t i) {
  const auto it = at.find(name);
  return it != at.end() && it->second < i;
}

// Bases of members ending in `later` whose partner ending in `earlier` is
// listed after them.
std::vector<std::string> listed_before_partner(const std::vector<std::string>& names, std::string_view later,
                                               std::string_view earlier) {
  const Positions at = positions_of(names);
  std::vector<std::string> bases;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto base = base_before(names[i], later);
    // With "A (finishing)" at 0 and "A (roughing)" at 1, base A is reported; in the other order,
    // or with no roughing pass, it is not.
    if (base && listed_after(at, joined(*base, earlier), i)) bases.emplace_back(*base);
  }
  return bases;
}

// Spells out both full names for each base, as in "A (finishing) before A (roughing)", with "; "
// between the items.
std::string items(const std::vector<std::string>& bases, std::string_view first, std::string_view second) {
  std::string out;
  for (const std::string& base : bases) {
    if (!out.empty()) out += "; ";
    out += fmt::format("{}{} before {}{}", base, first, base, second);
  }
  return out;
}

std::string joined_bases(const std::vector<std::string>& bases) {
  std::string out;
  for (const std::string& base : bases) {
    if (!out.empty()) out += "; ";
    out += base;
  }
  return out;
}

}  // namespace

NamePair pocket_pair_names(std::string_view base) { return {joined(base, kRoughing), joined(base, kFinishing)}; }

NamePair vcarve_pair_names(std::string_view base) { return {joined(base, kClearance), joined(base, kVcarve)}; }

NamePair inlay_pair_names(std::string_view base) { return {joined(base, kPocket), joined(base, kPlug)}; }

std::string vcarve_clearance_name(std::string_view base, std::uint64_t pass) {
  // Passes count from zero but names from one, and the first carries no number: pass 0 gives
  // "(clearance)" and pass 1 gives "(clearance 2)".
  if (pass == 0) return joined(base, kClearance);
  return fmt::format("{} (clearance {})", base, pass + 1);
}

std::optional<std::pair<std::string, std::uint64_t>> numbered_clearance(std::string_view name) {
  // Searching from the end finds the last marker, so a base that contains the same text itself
  // stays whole.
  const std::size_t at = name.rfind(kNumberedClearance);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view head = name.substr(0, at);
  std::string_view tail = name.substr(at + kNumberedClearance.size());
  // At least one character must stand before the closing bracket, and the bracket must end the
  // name.
  if (tail.size() < 2 || !tail.ends_with(')')) return std::nullopt;
  tail.remove_suffix(1);
  const std::optional<std::uint64_t> number = parse_unsigned<std::uint64_t>(tail);
  // Numbers start at 2, as the first pass is named without one; "A (clearance 1)" is therefore not
  // part of a series.
  if (!number || *number < 2 || head.empty()) return std::nullopt;
  return std::pair{std::string(head), *number};
}

std::string strip_pocket_role_suffix(std::string_view name) {
  // The numbered form is tried first because its ending varies and cannot be in the list of fixed
  // suffixes.
  if (auto numbered = numbered_clearance(name)) return std::move(numbered->first);
  for (const std::string_view suffix : {kRoughing, kFinishing, kClearance, kVcarve, kPocket, kPlug}) {
    // Only one ending is removed: "A (pocket) (roughing)" gives "A (pocket)".
    if (const auto base = base_before(name, suffix)) return std::string(*base);
  }
  return std::string(name);
}

std::string next_numbered_toolpath_name(std::string_view kind, const ToolpathMap& store) {
  std::uint64_t largest = 0;
  for (const auto& [name, toolpath] : store) {
    // Stripping the role lets both halves of a pair count under their shared base, so "Pocket 3
    // (roughing)" makes the next name at least "Pocket 4".
    const std::string base = strip_pocket_role_suffix(name);
    const std::string_view text(base);
    // The length test comes first, as it keeps the index below inside the text. The space test
    // turns away longer words, such as "Pocketed 4" for the kind "Pocket".
    if (text.size() <= kind.size() + 1 || !text.starts_with(kind) || text[kind.size()] != ' ') continue;
    // Reading 32 bits into a 64-bit maximum means that adding one below cannot overflow. Larger
    // numbers are ignored, as are names with more text after the number.
    if (const auto n = parse_unsigned<std::uint32_t>(text.substr(kind.size() + 1))) {
      largest = std::max<std::uint64_t>(largest, *n);
    }
  }
  return fmt::format("{} {}", kind, largest + 1);
}

void insert_pocket_pair(ToolpathMap& store, const std::vector<std::string>& replaced, const std::string& first_name,
                        Toolpath first, const std::string& second_name, Toolpath second) {
  // The new names count as affected too, so an old toolpath under one of them gives up its place
  // and is not listed twice.
  std::unordered_set<std::string_view> affected(replaced.begin(), replaced.end());
  affected.insert(first_name);
  affected.insert(second_name);

  std::vector<std::string> order;
  std::optional<std::size_t> position;
  for (const auto& [name, toolpath] : store) {
    if (affected.contains(name)) {
      // The size of the order so far is the number of kept names before the first affected one,
      // and so the place for the pair. With A, B, C and B replaced, the pair goes between A and C.
      if (!position) position = order.size();
      continue;
    }
    order.push_back(name);
  }
  // When no affected name is in the store, the pair goes to the end.
  const auto insert_at = order.begin() + static_cast<std::ptrdiff_t>(position.value_or(order.size()));
  order.insert(insert_at, {first_name, second_name});

  // The order was worked out above from the untouched store; erasing first would lose the old
  // position.
  for (const std::string& name : replaced) store.erase(name);
  store.insert_or_assign(first_name, std::move(first));
  store.insert_or_assign(second_name, std::move(second));

  // Assigning in place cannot move entries to the wanted position, so a new map is filled in order
  // and then takes the store's place.
  ToolpathMap arranged;
  arranged.reserve(store.size());
  for (const std::string& name : order) {
    if (auto it = store.find(name); it != store.end()) arranged.insert({name, std::move(it.value())});
  }
  store = std::move(arranged);
}

std::vector<std::string> tied_finishing_before_roughing_bases(const std::vector<std::string>& names) {
  return listed_before_partner(names, kFinishing, kRoughing);
}

std::vector<std::string> tied_vcarve_before_clearance_bases(const std::vector<std::string>& names) {
  return listed_before_partner(names, kVcarve, kClearance);
}

std::vector<std::string> later_clearance_out_of_order_bases(const std::vector<std::string>& names) {
  const Positions at = positions_of(names);
  std::vector<std::string> bases;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto numbered = numbered_clearance(names[i]);
    if (!numbered) continue;
    const auto& [base, n] = *numbered;
    // The predecessor's number is n - 1, which is pass n - 2 counted from zero: for 3 that is pass
    // 1, "(clearance 2)".
    const std::string predecessor = n == 2 ? joined(base, kClearance) : vcarve_clearance_name(base, n - 2);
    // A pass is out of order when its predecessor comes later or the V-carve comes earlier. Either
    // partner may be absent without raising a flag.
    const bool flagged = listed_after(at, predecessor, i) || listed_before(at, joined(base, kVcarve), i);
    // Several passes of one series can be flagged, but its base is listed once, at its first find.
    if (flagged && std::find(bases.begin(), bases.end(), base) == bases.end()) bases.push_back(base);
  }
  return bases;
}

std::optional<std::string> tied_pocket_pair_order_warning(const std::vector<std::string>& names) {
  // Each check adds at most one sentence, however many bases it finds, and the sentences keep the
  // order of the checks.
  std::vector<std::string> sentences;
  if (const auto bases = tied_finishing_before_roughing_bases(names); !bases.empty()) {
    sentences.push_back(fmt::format(
        "A finishing pass is listed before its matching roughing pass ({}). Reorder so each roughing operation "
        "runs first.",
        items(bases, kFinishing, kRoughing)));
  }
  if (const auto bases = tied_vcarve_before_clearance_bases(names); !bases.empty()) {
    sentences.push_back(fmt::format(
        "A V-carve pass is listed before its matching clearance pass ({}). Reorder so each clearance operation "
        "runs first.",
        items(bases, kVcarve, kClearance)));
  }
  if (const auto bases = later_clearance_out_of_order_bases(names); !bases.empty()) {
    sentences.push_back(fmt::format(
        "A V-carve's clearance passes are out of order ({}). Each smaller end mill only clears what the larger "
        "one before it left, so list (clearance) first, then (clearance 2), then (clearance 3), with (v-carve) "
        "after them all.",
        joined_bases(bases)));
  }
  if (sentences.empty()) return std::nullopt;
  std::string warning = sentences.front();
  for (std::size_t i = 1; i < sentences.size(); ++i) warning += " " + sentences[i];
  return warning;
}

std::optional<std::string> tied_pocket_pair_order_warning(const ToolpathMap& store) {
  // Copies the names in the store's own order, as position is all that the checks compare.
  std::vector<std::string> names;
  names.reserve(store.size());
  for (const auto& [name, toolpath] : store) names.push_back(name);
  return tied_pocket_pair_order_warning(names);
}

}  // namespace app::toolpath_model

/*
 * Reads layer tables from the `set(NAME ...)` blocks of a CMake text and holds the include lines
 * of the sources against them. A row's position is its rank: code may include its own layer and
 * earlier ones, not later ones. `check_includes` applies this between layers, and
 * `check_sub_layers` applies it between the folders inside one layer and also looks for cycles.
 * Both compare paths as text, relative to the source root and with forward slashes, and return
 * violations that `to_string` turns into messages.
 */
#include "tools/layer_check/layer_check.hpp"

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace tools::layer_check {

namespace fs = std::filesystem;

namespace {

// The words of a `set(NAME ...)` block, comments dropped, or nothing when the
// block is missing or unclosed.
std::optional<std::vector<std::string>> read_words(std::string_view text, std::string_view name) {
  const std::string opening = "set(" + std::string(name);
  const std::size_t start = text.find(opening);
  if (start == std::string_view::npos) return std::nullopt;
  // Reading starts right behind the name, so words on the opening line count too.
  std::istringstream lines(std::string(text.substr(start + opening.size())));
  std::vector<std::string> words;
  bool closed = false;
  for (std::string line; !closed && std::getline(lines, line);) {
    // The comment goes before the search for the closing parenthesis, so a ")" inside a comment
    // does not end the block. Without a "#", `find` gives npos and the whole line stays.
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    for (std::string word; in >> word;) {
      // The parenthesis may touch the last word: "app/ui)" gives "app/ui" and ends the block. A
      // ")" on its own leaves an empty word, which is dropped.
      const std::size_t paren = word.find(')');
      if (paren != std::string::npos) {
        word.resize(paren);
        closed = true;
      }
      if (!word.empty()) words.push_back(word);
      if (closed) break;
    }
  }
  if (!closed) return std::nullopt;
  return words;
}

// The words of a `set(NAME ...)` block, comments dropped, or nothing when the
// block is missing, unclosed, empty or holds an odd number of words.
std::optional<std::vector<std::string>> read_word_pairs(std::string_view text, std::string_view name) {
  auto words = read_words(text, name);
  // An odd count means that a row lacks its partner, and every pair after it would be shifted, so
  // the whole table is refused.
  if (!words || words->empty() || words->size() % 2 != 0) return std::nullopt;
  return words;
}

}  // namespace

std::optional<std::vector<Layer>> read_layer_table(std::string_view text) {
  const auto words = read_word_pairs(text, "QUARN_LAYERS");
  if (!words) return std::nullopt;
  std::vector<Layer> layers;
  // `set(QUARN_LAYERS core core/ ui app/ui)` gives two rows, core with the folder "core" and ui
  // with "app/ui". Trailing slashes have to go because the path checks expect the slash right
  // after the folder's text.
  for (std::size_t i = 0; i < words->size(); i += 2) {
    std::string folder = (*words)[i + 1];
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    layers.push_back({(*words)[i], folder});
  }
  return layers;
}

std::optional<std::vector<SubLayer>> read_sub_layer_table(std::string_view text) {
  const auto words = read_word_pairs(text, "QUARN_SUB_LAYERS");
  if (!words) return std::nullopt;
  std::vector<SubLayer> rows;
  for (std::size_t i = 0; i < words->size(); i += 2) {
    std::string folder = (*words)[i + 1];
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    rows.push_back({(*words)[i], folder});
  }
  return rows;
}

std::vector<std::string> read_partly_ordered_layers(std::string_view text) {
  // A missing block is no error here: it means that no layer is partly ordered, so the strict
  // rules hold for each layer with rows.
  return read_words(text, "QUARN_PARTLY_ORDERED_LAYERS").value_or(std::vector<std::string>{});
}

std::optional<std::vector<SealedInclude>> read_sealed_includes(std::string_view text) {
  const auto words = read_word_pairs(text, "QUARN_SEALED_INCLUDES");
  if (!words) return std::nullopt;
  std::vector<SealedInclude> sealed;
  // Both words stay as written. The prefix is compared as plain text, so a slash at its end makes
  // a difference.
  for (std::size_t i = 0; i < words->size(); i += 2) sealed.push_back({(*words)[i], (*words)[i + 1]});
  return sealed;
}

namespace {

// Index of the layer whose folder holds `path`; the longest folder wins.
std::optional<std::size_t> layer_of(std::string_view path, const std::vector<Layer>& layers) {
  std::optional<std::size_t> best;
  std::size_t best_length = 0;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const std::string& folder = layers[i].folder;
    // The slash after the folder keeps "app/ui2/a.cpp" out of "app/ui". With the layers "app" and
    // "app/ui", the file "app/ui/a.cpp" belongs to the second, in whichever order they stand. If
    // two rows name the same folder, the later one wins.
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/' &&
        folder.size() >= best_length) {
      best = i;
      best_length = folder.size();
    }
  }
  return best;
}

bool is_source(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".cc" || ext == ".inc";
}

// Appends the sources below `folder`, relative to `root`.
void add_sources(const fs::path& root, const std::string& folder, std::vector<std::string>& files) {
  std::error_code ec;
  const fs::path dir = root / folder;
  // A folder that is missing adds no files and raises no error.
  if (!fs::is_directory(dir, ec)) return;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec) && is_source(it->path())) {
      files.push_back(fs::relative(it->path(), root, ec).generic_string());
    }
  }
}

struct Include {
  int line = 0;
  std::string target;
  bool quoted = false;
  std::string shown() const { return quoted ? "\"" + target + "\"" : "<" + target + ">"; }
};

// The includes of a file, in line order.
std::vector<Include> includes_of(const fs::path& file) {
  // The "#" has to be the first thing on the line after blanks, so an include behind "//" is not
  // matched. The first group is the opening mark, which tells quotes from angle brackets, and the
  // second is the path.
  static const std::regex include_line(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  std::vector<Include> found;
  std::ifstream in(file);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::smatch m;
    if (std::regex_search(line, m, include_line)) found.push_back({number, m[2].str(), m[1].str() == "\""});
  }
  return found;
}

bool lies_below(std::string_view path, std::string_view folder) {
  // A folder does not lie below itself: the path has to be longer and go on with a slash.
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

}  // namespace

std::vector<Violation> check_includes(const fs::path& root, const std::vector<Layer>& layers,
                                      const std::vector<SealedInclude>& sealed) {
  std::vector<std::string> files;
  for (const Layer& layer : layers) add_sources(root, layer.folder, files);
  std::sort(files.begin(), files.end());
  // Nested layers list the same file twice, once for each folder, and its violations would double.
  // `unique` removes neighbours only, so it relies on the sort before it.
  files.erase(std::unique(files.begin(), files.end()), files.end());

  std::vector<Violation> violations;
  for (const std::string& file : files) {
    const std::optional<std::size_t> own = layer_of(file, layers);
    if (!own) continue;
    std::error_code ec;
    for (const Include& include : includes_of(root / file)) {
      const int number = include.line;
      const std::string& target = include.target;
      const bool quoted = include.quoted;
      const std::string shown = include.shown();
      for (const SealedInclude& s : sealed) {
        // This check stands apart from the layer rule below, so one include can break both and be
        // reported twice. The owner is a single file, compared by its full relative path.
        if (target.rfind(s.prefix, 0) == 0 && file != s.owner) {
          violations.push_back({file, number, "includes " + shown + ", which only " + s.owner + " may include"});
        }
      }
      const std::optional<std::size_t> theirs = layer_of(target, layers);
      // Angle brackets name a header of the system or of a library, unless
      // it lies in a layer's folder or anywhere else in the source tree.
      if (!quoted && !theirs && !fs::is_regular_file(root / target, ec)) continue;
      // The target is looked up as written, from the source root. A quoted name without its
      // folder, such as "helper.hpp", therefore counts as being in no layer, even if the file lies
      // next to the one that includes it.
      if (!theirs) {
        violations.push_back({file, number, "includes " + shown + ", which is in no layer of the table"});
      } else if (*theirs > *own) {
        violations.push_back({file, number,
                              "layer " + layers[*own].name + " includes " + shown + " of the later layer " +
                                  layers[*theirs].name});
      }
    }
  }
  return violations;
}

namespace {

// The folders of one ordered layer and how its files fall into them.
class LayerOrder {
 public:
  LayerOrder(std::string layer_folder, std::vector<std::string> registered)
      : layer_folder_(std::move(layer_folder)), registered_(std::move(registered)) {}

  // The folder a file (or an included path) of the layer belongs to.
  std::string unit_of(std::string_view path) const {
    // Suppose the layer "app/model" has just "app/model/importers" registered. Then
    // "app/model/importers/pdf/a.cpp" belongs to "app/model/importers", "app/model/menus/x/b.cpp"
    // to "app/model/menus", and "app/model/c.hpp" to "app/model" itself.
    const std::string* best = nullptr;
    for (const std::string& folder : registered_) {
      if (lies_below(path, folder) && (best == nullptr || folder.size() > best->size())) best = &folder;
    }
    if (best != nullptr) return *best;
    // This needs a path below the layer's folder; `check_sub_layers` makes sure of it with
    // `layer_of` before it asks.
    const std::string_view rest = path.substr(layer_folder_.size() + 1);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return layer_folder_;
    return layer_folder_ + "/" + std::string(rest.substr(0, slash));
  }

  // The place of a folder in the order, when it is registered.
  std::optional<std::size_t> rank_of(const std::string& unit) const {
    // The rank is the position among the layer's registered folders, lowest first, so a greater
    // rank means a later folder.
    const auto it = std::find(registered_.begin(), registered_.end(), unit);
    if (it == registered_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - registered_.begin());
  }

 private:
  std::string layer_folder_;
  std::vector<std::string> registered_;
};

// The shortest way from `from` to `to` along `edges` (neighbours visited in
// name order), both ends included; empty when there is none.
std::vector<std::string> shortest_way(const std::map<std::string, std::set<std::string>>& edges,
                                      const std::string& from, const std::string& to) {
  // The map serves as the record of visited folders and as the trail back. The start has an empty
  // predecessor, which ends the walk back below.
  std::map<std::string, std::string> came_from{{from, ""}};
  std::deque<std::string> queue{from};
  while (!queue.empty()) {
    const std::string here = queue.front();
    queue.pop_front();
    if (here == to) {
      std::vector<std::string> way;
      for (std::string step = to; !step.empty(); step = came_from[step]) way.push_back(step);
      std::reverse(way.begin(), way.end());
      return way;
    }
    const auto next = edges.find(here);
    if (next == edges.end()) continue;
    for (const std::string& neighbour : next->second) {
      // `emplace` succeeds for a folder's first visit only. The queue works through the folders by
      // distance, so that first visit lies on a shortest way, and cycles in the graph cannot keep
      // the search going.
      if (came_from.emplace(neighbour, here).second) queue.push_back(neighbour);
    }
  }
  return {};
}

// The include that stands for a whole step between two folders in a cycle message.
struct FirstInclude {
  std::string file;
  int line = 0;
  std::string shown;
};

}  // namespace

std::vector<Violation> check_sub_layers(const fs::path& root, const std::vector<Layer>& layers,
                                        const std::vector<SubLayer>& sub_layers,
                                        const std::vector<std::string>& partly_ordered) {
  std::vector<Violation> violations;
  auto table_fault = [&](const std::string& message) { violations.push_back({"CMakeLists.txt", 0, message}); };

  // Each layer's registered folders, lowest first.
  std::vector<std::vector<std::string>> registered(layers.size());
  std::set<std::string> seen;
  for (const SubLayer& row : sub_layers) {
    const auto layer = std::find_if(layers.begin(), layers.end(), [&](const Layer& l) { return l.name == row.layer; });
    if (layer == layers.end()) {
      table_fault("sub-layer " + row.folder + " names " + row.layer + ", which is no layer of the table");
    } else if (!lies_below(row.folder, layer->folder) || layer_of(row.folder + "/", layers) !=
                                                              static_cast<std::size_t>(layer - layers.begin())) {
      // The slash added to the row's folder lets `layer_of` find a layer with exactly that folder.
      // With the layers "app" and "app/ui", a row that puts "app/ui" under "app" is refused,
      // because that folder is a layer of its own.
      table_fault("sub-layer " + row.folder + " lies outside its layer " + layer->name + " (" + layer->folder + ")");
    } else if (!seen.insert(row.folder).second) {
      table_fault("sub-layer " + row.folder + " is registered twice");
    } else {
      // Only rows that passed the checks above get a rank, so a faulty row does not shift the
      // order by a place of its own.
      registered[static_cast<std::size_t>(layer - layers.begin())].push_back(row.folder);
    }
  }

  for (std::size_t index = 0; index < layers.size(); ++index) {
    // A layer without accepted rows is skipped altogether, so its folders are not searched for
    // cycles either.
    if (registered[index].empty()) continue;
    const LayerOrder order(layers[index].folder, registered[index]);
    const bool partly = std::find(partly_ordered.begin(), partly_ordered.end(), layers[index].name) !=
                        partly_ordered.end();
    std::vector<std::string> files;
    add_sources(root, layers[index].folder, files);
    std::sort(files.begin(), files.end());

    std::map<std::pair<std::string, std::string>, FirstInclude> first_includes;
    std::map<std::string, std::set<std::string>> edges;
    std::set<std::string> unplaced;
    for (const std::string& file : files) {
      if (layer_of(file, layers) != index) continue;  // a layer nested inside this one
      const std::string from = order.unit_of(file);
      const std::optional<std::size_t> from_rank = order.rank_of(from);
      // A folder outside the order could pass an include from a lower
      // folder on to a higher one unseen: in a fully ordered layer every
      // file lies in a folder with a row. Reported once, at its first file.
      if (!partly && !from_rank && unplaced.insert(from).second) {
        violations.push_back({file, 0,
                              from == layers[index].folder
                                  ? "lies directly in the folder of layer " + layers[index].name +
                                        ", which has no place in its order; it belongs in a folder with a row"
                                  : "lies in " + from + ", which has no row in the sub-layer table of layer " +
                                        layers[index].name});
      }
      for (const Include& include : includes_of(root / file)) {
        // Includes that leave the layer are the business of `check_includes`.
        if (layer_of(include.target, layers) != index) continue;
        const std::string to = order.unit_of(include.target);
        // Files of one folder may include each other freely, and a step from a folder to itself
        // would count as a cycle.
        if (to == from) continue;
        const std::optional<std::size_t> to_rank = order.rank_of(to);
        // Both folders need a rank for this rule. Includes to or from an unregistered folder are
        // still recorded below for the cycle search.
        if (from_rank && to_rank && *to_rank > *from_rank) {
          violations.push_back({file, include.line,
                                "sub-layer " + from + " includes " + include.shown() + " of the later sub-layer " +
                                    to});
        }
        // `emplace` keeps the entry that is already there. Files are sorted and includes come in
        // line order, so the first place of each step is the one reported.
        first_includes.emplace(std::pair{from, to}, FirstInclude{file, include.line, include.shown()});
        edges[from].insert(to);
      }
    }

    for (const auto& [step, first] : first_includes) {
      // A step closes a cycle when a way leads back from its target to its start. If a includes b,
      // b includes c and c includes a, the step from a to b finds the way b, c, a and is shown as
      // "a -> b -> c -> a". The other two steps are reported as well, each at its own include.
      const std::vector<std::string> back = shortest_way(edges, step.second, step.first);
      if (back.empty()) continue;
      // A layer still being ordered refuses only the cycles that pass
      // through one of its registered folders.
      if (partly && !order.rank_of(step.first) &&
          std::none_of(back.begin(), back.end(), [&](const std::string& f) { return order.rank_of(f).has_value(); })) {
        continue;
      }
      std::string cycle = step.first;
      for (const std::string& folder : back) cycle += " -> " + folder;
      violations.push_back(
          {first.file, first.line, "includes " + first.shown + " of " + step.second + ", closing the cycle " + cycle});
    }
  }
  // Table faults, order faults and cycles were added in separate passes; sorting brings them
  // together by file and line. The sort is stable, so messages for the same place keep the order
  // in which they were found.
  std::stable_sort(violations.begin(), violations.end(), [](const Violation& a, const Violation& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return violations;
}

std::string to_string(const Violation& v) {
  if (v.line == 0) return v.file + ": " + v.message;
  return v.file + ":" + std::to_string(v.line) + ": " + v.message;
}

}  // namespace tools::layer_check

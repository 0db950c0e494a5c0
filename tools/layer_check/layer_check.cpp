#include "tools/layer_check/layer_check.hpp"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace tools::layer_check {

namespace fs = std::filesystem;

namespace {

// The words of a `set(NAME ...)` block, comments dropped, or nothing when the
// block is missing, unclosed, empty or holds an odd number of words.
std::optional<std::vector<std::string>> read_word_pairs(std::string_view text, std::string_view name) {
  const std::string opening = "set(" + std::string(name);
  const std::size_t start = text.find(opening);
  if (start == std::string_view::npos) return std::nullopt;
  std::istringstream lines(std::string(text.substr(start + opening.size())));
  std::vector<std::string> words;
  bool closed = false;
  for (std::string line; !closed && std::getline(lines, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    for (std::string word; in >> word;) {
      const std::size_t paren = word.find(')');
      if (paren != std::string::npos) {
        word.resize(paren);
        closed = true;
      }
      if (!word.empty()) words.push_back(word);
      if (closed) break;
    }
  }
  if (!closed || words.empty() || words.size() % 2 != 0) return std::nullopt;
  return words;
}

}  // namespace

std::optional<std::vector<Layer>> read_layer_table(std::string_view text) {
  const auto words = read_word_pairs(text, "QUARN_LAYERS");
  if (!words) return std::nullopt;
  std::vector<Layer> layers;
  for (std::size_t i = 0; i < words->size(); i += 2) {
    std::string folder = (*words)[i + 1];
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    layers.push_back({(*words)[i], folder});
  }
  return layers;
}

std::optional<std::vector<SealedInclude>> read_sealed_includes(std::string_view text) {
  const auto words = read_word_pairs(text, "QUARN_SEALED_INCLUDES");
  if (!words) return std::nullopt;
  std::vector<SealedInclude> sealed;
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

}  // namespace

std::vector<Violation> check_includes(const fs::path& root, const std::vector<Layer>& layers,
                                      const std::vector<SealedInclude>& sealed) {
  static const std::regex include_line(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
  std::vector<std::string> files;
  for (const Layer& layer : layers) {
    std::error_code ec;
    const fs::path dir = root / layer.folder;
    if (!fs::is_directory(dir, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_regular_file(ec) && is_source(it->path())) {
        files.push_back(fs::relative(it->path(), root, ec).generic_string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());

  std::vector<Violation> violations;
  for (const std::string& file : files) {
    const std::optional<std::size_t> own = layer_of(file, layers);
    if (!own) continue;
    std::ifstream in(root / file);
    std::error_code ec;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      const std::string target = m[2].str();
      const bool quoted = m[1].str() == "\"";
      const std::string shown = quoted ? "\"" + target + "\"" : "<" + target + ">";
      for (const SealedInclude& s : sealed) {
        if (target.rfind(s.prefix, 0) == 0 && file != s.owner) {
          violations.push_back({file, number, "includes " + shown + ", which only " + s.owner + " may include"});
        }
      }
      const std::optional<std::size_t> theirs = layer_of(target, layers);
      // Angle brackets name a header of the system or of a library, unless
      // it lies in a layer's folder or anywhere else in the source tree.
      if (!quoted && !theirs && !fs::is_regular_file(root / target, ec)) continue;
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

std::string to_string(const Violation& v) { return v.file + ":" + std::to_string(v.line) + ": " + v.message; }

}  // namespace tools::layer_check

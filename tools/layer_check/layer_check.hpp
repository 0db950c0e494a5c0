#pragma once
// Checks that every include of a project header by a layer's sources, in
// quotes or in angle brackets, names a header of the same layer or of a
// layer before it in the table of the root
// CMakeLists.txt (the `set(QUARN_LAYERS name folder ...)` block), and that
// the headers of a sealed library (`set(QUARN_SEALED_INCLUDES prefix file
// ...)`) are included by their one owning file only. A layer may be ordered
// inside too: the sub-layer table (`set(QUARN_SUB_LAYERS layer folder ...)`)
// names folders of one layer, lowest first, and within that layer every
// folder has a row, no folder may include a later one, nor any two folders
// include each other.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools::layer_check {

struct Layer {
  std::string name;
  std::string folder;  // relative to the source root, without a trailing '/'
};

// The layers of the table in the text of a CMakeLists.txt, lowest first, or
// nothing when the text holds no complete table.
std::optional<std::vector<Layer>> read_layer_table(std::string_view cmake_text);

// A library whose headers (those starting with `prefix`, such as
// "polyclipping/") only `owner` may include.
struct SealedInclude {
  std::string prefix;
  std::string owner;  // relative to the source root
};

// The sealed libraries of a CMakeLists.txt; none when it has no such table.
std::optional<std::vector<SealedInclude>> read_sealed_includes(std::string_view cmake_text);

// A folder inside a layer's folder that holds one step of that layer's
// order.
struct SubLayer {
  std::string layer;   // the name of a layer of the layer table
  std::string folder;  // relative to the source root, without a trailing '/'
};

// The rows of the sub-layer table in the text of a CMakeLists.txt, in table
// order (each layer's folders lowest first), or nothing when the text holds
// no complete table.
std::optional<std::vector<SubLayer>> read_sub_layer_table(std::string_view cmake_text);

struct Violation {
  std::string file;  // relative to the source root
  int line = 0;
  std::string message;
};

// Every include below the layers' folders that points to a later layer, to
// no layer at all, or into a sealed library from a file other than its owner.
// An include in angle brackets is a project header's when it names a file in
// a layer's folder or one that exists below `root`; other ones name system
// and library headers and are left alone.
std::vector<Violation> check_includes(const std::filesystem::path& root, const std::vector<Layer>& layers,
                                      const std::vector<SealedInclude>& sealed = {});

// The layers of a `set(QUARN_PARTLY_ORDERED_LAYERS name ...)` block: layers
// whose order inside is being built, so that only some of their folders
// have rows yet. None when the text holds no such block.
std::vector<std::string> read_partly_ordered_layers(std::string_view cmake_text);

// The order inside each layer that has rows in `sub_layers`. Within such a
// layer a file belongs to the deepest registered folder that holds it, or
// else to the layer's folder one level below the layer's own (the layer's
// own folder for the files directly in it); only registered folders have a
// place in the order. Reported are: an include of a file in a later
// registered folder of the same layer, at the include; every include that
// closes a cycle between two or more folders of the layer, registered or
// not, at the first include from one folder to the next, with the way back
// (in a layer of `partly_ordered` only a cycle through a registered folder);
// outside `partly_ordered`, a folder of the layer that holds sources but has
// no row, and a file directly in the layer's own folder, once each at its
// first file (line 0), since an include could otherwise pass up the order
// through them; and a row that names no layer of `layers`, a folder outside
// its layer, or a folder twice.
std::vector<Violation> check_sub_layers(const std::filesystem::path& root, const std::vector<Layer>& layers,
                                        const std::vector<SubLayer>& sub_layers,
                                        const std::vector<std::string>& partly_ordered = {});

// "core/geometry/offset.cpp:3: ..." for a report; a violation of the table
// itself (line 0) has no line.
std::string to_string(const Violation& v);

}  // namespace tools::layer_check

#pragma once
// The developer command `import_probe`: imports one file into a fresh
// project through the program's own import dispatch and describes the
// result as one line of JSON, for fuzz seeds and manual checks.

#include <optional>
#include <string>
#include <vector>

namespace quarn_tools::import_probe {

struct Options {
  bool laser = false;
  bool inch = false;
  bool trace = false;  // trace the picture with the window's first settings
  std::optional<std::pair<float, float>> material;
  std::string file;
};

// The options of the command line (without the program name); none when
// they are not understood.
std::optional<Options> parse_arguments(const std::vector<std::string>& args);

// `{"ok": true, "shapes": …, "kinds": {…}, "bounds": […]}` or
// `{"ok": false, "message": "…"}`. A picture in a laser project adds
// `"raster": 1` and the operations of its new toolpaths; a trace, and a PDF
// or Illustrator file, add `"closed"`, the number of shapes whose last point
// is their first.
std::string probe(const Options& options);

inline constexpr const char* kUsage = "usage: import_probe [--laser] [--inch] [--trace] [--material WxH] FILE";

}  // namespace quarn_tools::import_probe

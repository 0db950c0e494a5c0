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
  std::optional<std::pair<float, float>> material;
  std::string file;
};

// The options of the command line (without the program name); none when
// they are not understood.
std::optional<Options> parse_arguments(const std::vector<std::string>& args);

// `{"ok": true, "shapes": …, "kinds": {…}, "bounds": […]}` or
// `{"ok": false, "message": "…"}`.
std::string probe(const Options& options);

inline constexpr const char* kUsage = "usage: import_probe [--laser] [--inch] [--material WxH] FILE";

}  // namespace quarn_tools::import_probe

#include "core/document/project/name_encoding.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

#include "core_types/utf8.hpp"

namespace core::project_store {

namespace {

// An object or list open at the point the walk over the text has reached.
struct Frame {
  bool object = false;
  std::string key;     // the member this container is the value of; empty in a list
  std::string member;  // an object's member being read
  bool want_key = false;
};

bool is_toolpath_map(std::string_view key) {
  return key == "toolpaths" || key == "toolpath_visibility" || key == "toolpath_tool_is_imperial";
}

// What the "name" member of the innermost object names; empty when it is
// none of the named things a user sees.
std::string_view name_kind(const std::vector<Frame>& open) {
  const std::size_t top = open.size() - 1;
  if (top == 0) return "project";
  const Frame& self = open[top];
  const Frame& parent = open[top - 1];
  if (!parent.object) {
    if (parent.key == "sheets") return "sheet";
    if (parent.key == "shapes") return "shape";
    if (parent.key == "guidelines") return "guideline";
    return {};
  }
  if (parent.key == "toolpaths") return "toolpath";
  if (self.key == "tool" || self.key == "clearance_tool") return "tool";
  return {};
}

// Where bytes that are not UTF-8 lie, when they may not be mended.
std::string unmendable(std::size_t line, const std::vector<Frame>& open, bool is_key) {
  std::string place = fmt::format("line {}", line);
  if (!open.empty()) {
    const Frame& top = open.back();
    if (is_key) {
      if (!top.key.empty()) place += fmt::format(", in a key of \"{}\",", top.key);
      else place += ", in a key,";
    } else if (top.object) {
      place += fmt::format(", in the value of \"{}\",", top.member);
    } else if (!top.key.empty()) {
      place += fmt::format(", in the list \"{}\",", top.key);
    }
  }
  return place + " holds bytes that are not UTF-8";
}

}  // namespace

core_types::Result<MendedNames> mend_names_not_utf8(std::string_view text) {
  MendedNames out;
  out.text.reserve(text.size());
  std::vector<std::pair<std::string, std::string>> told;  // kind and mended name, told once each
  std::vector<Frame> open;
  std::size_t line = 1;
  std::size_t k = 0;
  // Whatever the next value is the value of.
  const auto slot_key = [&]() -> std::string { return !open.empty() && open.back().object ? open.back().member : ""; };
  while (k < text.size()) {
    const char c = text[k];
    if (c == '"') {
      std::size_t end = k + 1;
      while (end < text.size() && text[end] != '"') {
        if (text[end] == '\\') ++end;
        else if (text[end] == '\n') ++line;
        ++end;
      }
      if (end >= text.size()) break;  // cut short: the reader says so
      const std::string_view raw = text.substr(k + 1, end - k - 1);
      const bool is_key = !open.empty() && open.back().object && open.back().want_key;
      std::string kept(raw);
      if (!core_types::is_valid_utf8(raw)) {
        std::string_view kind;
        bool name = false;
        if (is_key) {
          name = is_toolpath_map(open.back().key);
          kind = "toolpath";
        } else if (!open.empty() && open.back().object && open.back().member == "name") {
          name = true;
          kind = name_kind(open);
        } else if (!open.empty() && !open.back().object && open.back().key == "layers") {
          name = true;
          kind = "layer";
        }
        if (!name) return core_types::Error(unmendable(line, open, is_key));
        kept = core_types::replace_invalid_utf8(raw);
        std::pair<std::string, std::string> mended{std::string(kind), kept};
        if (std::find(told.begin(), told.end(), mended) == told.end()) {
          out.repairs.push_back(
              kind.empty()
                  ? fmt::format("A name on line {} held bytes that are not UTF-8; it now reads \"{}\".", line, kept)
                  : fmt::format("The {} name on line {} held bytes that are not UTF-8; it now reads \"{}\".", kind,
                                line, kept));
          told.push_back(std::move(mended));
        }
      }
      out.text += '"';
      out.text += kept;
      out.text += '"';
      if (is_key) open.back().member = std::move(kept);
      k = end + 1;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80) return core_types::Error(unmendable(line, {}, false));
    if (c == '\n') ++line;
    if (c == '{' || c == '[') {
      open.push_back(Frame{c == '{', slot_key(), {}, c == '{'});
    } else if ((c == '}' || c == ']') && !open.empty()) {
      open.pop_back();
    } else if (c == ':' && !open.empty()) {
      open.back().want_key = false;
    } else if (c == ',' && !open.empty() && open.back().object) {
      open.back().want_key = true;
    }
    out.text += c;
    ++k;
  }
  out.text.append(text.substr(std::min(k, text.size())));
  return out;
}

}  // namespace core::project_store

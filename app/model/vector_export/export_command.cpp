/*
 * Carries out one vector export from the chosen shape indices to the finished file. The proposed
 * name comes from the shape, the project or a fixed word; once a path is chosen, the shapes are
 * turned into items in millimetres and passed to the SVG or DXF writer. The whole text is built in
 * memory before the file is touched, so each early return leaves the disk as it was. Cancelling
 * the save dialog ends the export without a message.
 */
#include "app/model/vector_export/export_command.hpp"

#include <algorithm>

#include "app/model/vector_export/vector_writers.hpp"
#include "core/document/project/project_file.hpp"
#include "core_types/units.hpp"
#include "core_types/utf8.hpp"

namespace app::vector_export {

using native_dialogs::Level;

namespace {

constexpr std::string_view kTitle = "Export";

// Unicode white space at either end removed (ASCII and the common
// non-ASCII spaces).
std::string trim_white(std::string_view text) {
  // Compared as whole byte sequences, so a match takes off a complete character and not a part of
  // one.
  static constexpr std::string_view kWide[] = {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80",
                                               "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
                                               "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
                                               "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                               "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  const auto ascii = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  bool changed = true;
  // Repeats until a pass removes nothing, because ASCII and wide spaces may alternate at either
  // end. Each repeat has shortened the text, so the loop ends.
  while (changed && !text.empty()) {
    changed = false;
    if (ascii(text.front())) {
      text.remove_prefix(1);
      changed = true;
      continue;
    }
    if (ascii(text.back())) {
      text.remove_suffix(1);
      changed = true;
      continue;
    }
    for (std::string_view w : kWide) {
      if (text.starts_with(w)) {
        text.remove_prefix(w.size());
        changed = true;
      } else if (text.ends_with(w)) {
        text.remove_suffix(w.size());
        changed = true;
      }
    }
  }
  return std::string(text);
}

}  // namespace

std::string default_export_file_base(const core::project_store::ProjectStore& store,
                                     const std::vector<std::size_t>& indices) {
  std::string base;
  const auto& shapes = store.project.drawing().shapes();
  // With several shapes, or an index past the end, no shape name is used and the project's name is
  // tried next.
  if (indices.size() == 1 && indices.front() < shapes.size()) base = trim_white(shapes[indices.front()].name);
  if (base.empty() && store.path) {
    const std::string stem = store.path->stem().string();
    // A stem that is not valid UTF-8 is passed over, which leads to "vectors".
    if (core_types::is_valid_utf8(stem)) base = stem;
  }
  if (base.empty()) base = "vectors";
  // Works byte by byte: the characters looked for are ASCII, which cannot occur inside a longer
  // UTF-8 character.
  for (char& c : base) {
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
  }
  // The project stem has not been trimmed until now; one made only of blanks ends as "vectors".
  base = trim_white(base);
  return base.empty() ? "vectors" : base;
}

std::vector<ExportShape> build_export_shapes(const core::project_store::Project& project,
                                             const std::vector<std::size_t>& indices) {
  // Any unit other than millimetres is taken as inches: a radius of 1 becomes 25.4.
  const float factor =
      project.unit == core_types::units::Unit::Millimeter ? 1.0f : core_types::units::kMillimetresPerInch<float>;
  const auto& shapes = project.drawing().shapes();
  std::vector<ExportShape> out;
  for (const std::size_t index : indices) {
    if (index >= shapes.size()) continue;
    ExportShape shape;
    shape.layer_index = shapes[index].layer_index;
    for (const ExportItem& item : shape_items(shapes[index])) shape.items.push_back(scale_item(item, factor));
    // A shape without items is still added, so a result that is not empty does not mean there is
    // something to draw.
    out.push_back(std::move(shape));
  }
  return out;
}

void export_with_save_dialog(const core::project_store::ProjectStore& store, const std::vector<std::size_t>& indices,
                             ExportFormat format, native_dialogs::NativeDialogs& dialogs) {
  if (indices.empty()) {
    dialogs.message(Level::info, kTitle, kNoVectorsToExport);
    return;
  }
  const bool svg = format == ExportFormat::svg;
  const std::string extension = svg ? "svg" : "dxf";
  const std::string base = default_export_file_base(store, indices);
  const std::vector<native_dialogs::FileFilter> filters{{svg ? "SVG" : "DXF (R12)", {extension}}};
  std::optional<std::filesystem::path> chosen =
      dialogs.choose_save_path(svg ? "Export as SVG" : "Export as DXF", filters, base + "." + extension);
  if (!chosen) return;
  std::filesystem::path path = *chosen;
  // Only a missing extension is filled in. A typed one stays even if it does not fit the format:
  // "kept.txt" is written as DXF under that name.
  if (!path.has_extension()) path.replace_extension(extension);
  const std::vector<ExportShape> shapes = build_export_shapes(store.project, indices);
  // Tested on the items, not the shapes, since a raster image yields a shape with no items.
  const bool any_item =
      std::any_of(shapes.begin(), shapes.end(), [](const ExportShape& s) { return !s.items.empty(); });
  if (!any_item) {
    dialogs.message(Level::warning, kTitle, kNoOutlines);
    return;
  }
  std::string text;
  if (svg) {
    text = build_svg(store.project, shapes);
    // The SVG writer returns an empty text when it finds nothing to draw.
    if (text.empty()) {
      dialogs.message(Level::warning, kTitle, kNoGeometry);
      return;
    }
  } else {
    text = build_dxf(store.project, shapes);
  }
  const core_types::Status written = core::project_store::write_file_atomically(path, text);
  if (!written.ok()) {
    dialogs.message(Level::error, kTitle,
                    std::string(svg ? "Could not write the SVG file: " : "Could not write the DXF file: ") +
                        written.message());
  }
}

}  // namespace app::vector_export

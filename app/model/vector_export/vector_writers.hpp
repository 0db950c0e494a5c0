#pragma once
// The text of exported vector files: an SVG document (real size in
// millimetres, one group per layer, y down from the drawing's top-left
// corner) and a DXF file of release 12 (world millimetres, y up, one DXF
// layer per project layer, arcs kept exact through bulges).

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/vector_export/export_items.hpp"
#include "core/document/project/project.hpp"

namespace app::vector_export {

// A number for SVG text: four decimals, trailing zeros and point removed,
// never "-0".
std::string num(float value);
// A number for a DXF value line: six decimals, trailing zeros removed but
// one kept after the point, never "-0.0".
std::string dxf_num(double value);

// Layer name as SVG attribute text.
std::string xml_escape(std::string_view text);

// The stroke colour of a layer: its colour, black beyond the colour list or
// when it is too light to see on white.
std::array<std::uint8_t, 3> layer_stroke_colour(const core::project_store::Project& project, std::uint64_t layer);

// The DXF colour number (1 … 9) nearest to the colour.
int dxf_colour_number(std::array<std::uint8_t, 3> colour);

struct DxfLayer {
  std::string name;
  std::uint64_t layer_index = 0;
  int colour = 7;
};

// One DXF layer per used project layer, with names of at most 31 of the
// characters DXF allows, unique within the file.
std::vector<DxfLayer> dxf_layers(const core::project_store::Project& project, const std::vector<ExportShape>& shapes);

// The SVG document; empty when the items hold no point.
std::string build_svg(const core::project_store::Project& project, const std::vector<ExportShape>& shapes);

// The complete DXF text.
std::string build_dxf(const core::project_store::Project& project, const std::vector<ExportShape>& shapes);

}  // namespace app::vector_export

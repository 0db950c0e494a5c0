#pragma once
// The import a dropped file gets while the import menu has no importer of
// its own to hand it to: a PNG picture is placed as an image rectangle of
// its pixel size (96 pixels an inch) centred on the material, named after
// the file; every other kind is refused with a message. The pixels
// themselves are not read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/model/canvas/canvas_image_drop.hpp"
#include "core/document/project/project.hpp"
#include "core_types/result.hpp"

namespace app::canvas_image_drop {

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size in a PNG file's header: the signature, then the IHDR chunk with
// a width and height each from 1 to 2^31 − 1.
core_types::Result<PictureSize> png_size(std::span<const std::uint8_t> bytes);

class PicturePlacementImport final : public FileImportDispatch {
 public:
  explicit PicturePlacementImport(core::project_store::Project& project) : project_(project) {}
  std::optional<std::string> dispatch_file_import(const std::filesystem::path& path) override;

 private:
  core::project_store::Project& project_;
};

}  // namespace app::canvas_image_drop

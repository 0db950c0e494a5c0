#pragma once
// PDF and Illustrator (PDF-compatible) files: the vector paths of the first
// page as polylines in project units, else (laser projects) the largest
// picture embedded in the document as a laser image toolpath, else a trace
// of the first page rendered in process. The PDF library is reached only
// through pdf_adapter.h; the content-stream operators are interpreted here.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/importers/import_commands.hpp"
#include "app/model/importers/raster_laser_import.hpp"
#include "core/document/project/project.hpp"
#include "core_types/result.hpp"

struct quarn_pdf;

namespace app::importers::pdf {

inline constexpr std::string_view kNotPdfCompatible =
    "This file is not PDF-compatible (missing %PDF header). For .ai, save a PDF-compatible copy from your design "
    "software, or export SVG or DXF.";
inline constexpr std::string_view kNoVectorPaths =
    "No supported vector paths were found on the first PDF page (try embedded-image fallback or simplify the PDF).";
inline constexpr std::string_view kNoEmbeddedImage =
    "No embedded JPEG/PNG/raw raster image found in this PDF. Export a bitmap from your design tool or use vector "
    "import.";
inline constexpr std::string_view kEmbeddedNotSupported = "Embedded PDF/AI raster import is not supported.";
inline constexpr std::string_view kPieceInfoHint =
    "\n\nHint: This file uses compatibility packaging (`PieceInfo`): vectors are not in the normal page content "
    "stream, and there is no usable embedded JPEG/PNG image. Export as SVG or DXF, or use PDF export options that "
    "flatten to standard paths or embed a full-page raster.";

// PDF files larger than this are not read.
inline constexpr std::uint64_t kMaxPdfFileBytes = std::uint64_t{512} << 20;
// Decoded content streams (a page's or a form's) larger than this are refused.
inline constexpr std::size_t kMaxContentBytes = std::size_t{256} << 20;
// Forms drawn inside more forms than this are left out, and so is a form
// drawn inside itself; the import says so.
inline constexpr int kMaxFormDepth = 8;
// What the first page may draw, by the size of the file: its paths (each
// subpath once finished) and their points, counted as they are made, forms
// drawn again included. Drawing takes bytes, a few for each point and a
// dozen for each path, and compression gives a file of ordinary drawing
// a few times more; only forms that draw one another over and over ask for
// more than this, and a page that does is refused whole.
inline constexpr std::uint64_t kPdfPathsForAnyFile = 65'536;
inline constexpr std::uint64_t kPdfFileBytesPerPath = 8;
inline constexpr std::uint64_t kPdfPointsForAnyFile = 1'048'576;
inline constexpr std::uint64_t kPdfPointsPerFileByte = 16;
// Operations interpreted for the first page, forms drawn again included,
// bounded in the same way and never more than 50 million; the rest of a
// page that asks for more is left out, and the import says so.
inline constexpr std::uint64_t kPdfOperationsForAnyFile = 262'144;
inline constexpr std::uint64_t kPdfOperationsPerFileByte = 16;
inline constexpr std::uint64_t kMaxInterpretedOperations = std::uint64_t{50'000'000};
struct DrawingBound {
  std::uint64_t paths = 0;
  std::uint64_t points = 0;
  std::uint64_t operations = 0;
};
DrawingBound pdf_drawing_bound(std::uint64_t file_bytes);
// The rendered page's longer side, in pixels, for the page trace.
inline constexpr int kTracedPageSide = 4096;

// A PDF matrix: (x, y) maps to (x·a + y·c + e, x·b + y·d + f).
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
// The product first × second: first acts first.
Matrix concat_pdf_cm(const Matrix& first, const Matrix& second);

// Whether "%PDF" lies whole within the first 65,536 bytes.
bool has_pdf_marker(std::string_view bytes);

// The file's bytes when it is a regular file of at most 512 MiB holding
// the PDF marker; "Failed to read file: …" or the missing-header text.
core_types::Result<std::string> load_pdf_compatible_bytes(const std::filesystem::path& path);

// An open document, closed when this goes. Only the importer's own code
// uses the handle, through the adapter.
class PdfDocument {
 public:
  // "PDF load error: …" when the bytes are not a readable document.
  static core_types::Result<PdfDocument> open(std::string_view bytes);
  PdfDocument(PdfDocument&& other) noexcept : pdf_(std::exchange(other.pdf_, nullptr)) {}
  PdfDocument& operator=(PdfDocument&& other) noexcept;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  ~PdfDocument();
  quarn_pdf* handle() const { return pdf_; }

 private:
  explicit PdfDocument(quarn_pdf* pdf) : pdf_(pdf) {}
  quarn_pdf* pdf_ = nullptr;
};

// True when any numbered object is a dictionary (or a stream's) with the
// key "PieceInfo".
bool pdf_has_ai_piece_info(const PdfDocument& document);

// The error text with the compatibility hint appended when the file is a
// readable PDF that carries PieceInfo.
std::string append_ai_pdf_hint_if_applicable(const std::filesystem::path& path, std::string error);

// The vector paths of the first page, one polyline a subpath, all in one
// new vector group named after the file; returns how many shapes were
// added (at least 1). On failure nothing of the import stays: neither
// shapes nor their undo steps. With `placed`, the shapes are placed on the
// material before they are stored, as place_imported_vectors_at_real_size
// places them, and `placed` tells how. With `left_out`, an import that
// succeeds adds what of the page it left out and why, a sentence each; an
// import that finds nothing tells it in its error, after the first line.
core_types::Result<std::size_t> import_pdf_vectors_into_project(core::project_store::Project& project,
                                                                const std::filesystem::path& path,
                                                                Placement* placed = nullptr,
                                                                std::vector<std::string>* left_out = nullptr);
// The same for bytes already read and a given shape name.
core_types::Result<std::size_t> import_pdf_vector_bytes(core::project_store::Project& project, std::string_view bytes,
                                                        const std::string& name, Placement* placed = nullptr,
                                                        std::vector<std::string>* left_out = nullptr);

// The decoded largest image embedded anywhere in the document (by declared
// Width × Height; the first of equal ones); none when no image decodes.
core_types::Result<std::optional<DecodedImage>> decode_largest_pdf_embedded_image(std::string_view bytes);
// The same for a file, read through the PDF gate.
core_types::Result<std::optional<DecodedImage>> decode_largest_pdf_embedded_image(const std::filesystem::path& path);

// Laser projects: the largest embedded image as a raster image shape with
// a laser image toolpath; returns the toolpath's name.
core_types::Result<std::string> import_pdf_or_ai_as_raster_fill_toolpath(core::project_store::Project& project,
                                                                         toolpath_sync::ToolpathStore& store,
                                                                         const std::filesystem::path& path,
                                                                         float scale);

// Width and height of the first page's MediaBox (else CropBox) in points.
core_types::Result<std::pair<float, float>> mediabox_wh_pt(const PdfDocument& document, const void* page);

// Renders the first page in process, traces it and adds the outlines at the
// page's real size, named "{base_name} trace"; returns how many (maybe 0).
core_types::Result<std::size_t> append_traced_vectors_from_pdf_page1(core::project_store::Project& project,
                                                                     const std::filesystem::path& path,
                                                                     const std::string& base_name);
core_types::Result<std::size_t> append_traced_vectors_from_pdf_bytes(core::project_store::Project& project,
                                                                     std::string_view bytes,
                                                                     const std::string& base_name);

// How many tokens the first page's decoded content holds, read bare by the
// PDF library's lexer (for measuring the interpreter against).
core_types::Result<long long> count_pdf_page1_tokens(std::string_view bytes);

// The routes above, for the import dispatch.
class MupdfPdfImporter final : public PdfImporter {
 public:
  core_types::Result<std::size_t> import_vectors(core::project_store::Project& project,
                                                 const std::filesystem::path& path, Placement& placed,
                                                 std::vector<std::string>& left_out) override;
  std::string vector_error_hint(const std::filesystem::path& path, std::string error) override;
  core_types::Result<std::string> import_embedded_image(core::project_store::Project& project,
                                                        toolpath_sync::ToolpathStore& store,
                                                        const std::filesystem::path& path) override;
  core_types::Result<std::size_t> trace_first_page(core::project_store::Project& project,
                                                   const std::filesystem::path& path,
                                                   const std::string& base_name) override;
};

}  // namespace app::importers::pdf

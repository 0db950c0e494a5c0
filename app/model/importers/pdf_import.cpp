#include "app/model/importers/pdf_import.hpp"

// Sections:
//   the gate and the document
//   content-stream operations
//   the vector interpreter
//   embedded pictures
//   the page trace
//   the routes for the dispatch

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "app/model/importers/bitmap_trace.hpp"
#include "app/model/importers/decode_image.hpp"
#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/pdf_adapter.h"
#include "core_types/outside_file.hpp"

namespace app::importers::pdf {

using core::project_store::Project;
using core_types::make_error;

namespace pdf_import_detail {

// The adapter's malloc'd buffers, freed when this goes.
struct AdapterBuffer {
  unsigned char* data = nullptr;
  std::size_t size = 0;
  AdapterBuffer() = default;
  AdapterBuffer(const AdapterBuffer&) = delete;
  AdapterBuffer& operator=(const AdapterBuffer&) = delete;
  ~AdapterBuffer() { quarn_pdf_free(data); }
  std::string_view view() const { return {reinterpret_cast<const char*>(data), size}; }
};

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool is_number(quarn_pdf* pdf, const void* object) {
  const int kind = quarn_pdf_kind(pdf, object);
  return kind == QUARN_PDF_INT || kind == QUARN_PDF_REAL;
}

// The object when it is (or a reference leads to) a dictionary.
const void* resolve_dict(quarn_pdf* pdf, const void* object) {
  if (object == nullptr || quarn_pdf_kind(pdf, object) != QUARN_PDF_DICT) return nullptr;
  return quarn_pdf_resolve(pdf, object);
}

// The object when it is (or a reference leads to) a stream.
const void* resolve_stream(quarn_pdf* pdf, const void* object) {
  if (object == nullptr || !quarn_pdf_is_stream(pdf, object)) return nullptr;
  return object;
}

bool name_is(quarn_pdf* pdf, const void* object, const char* name) {
  return object != nullptr && quarn_pdf_kind(pdf, object) == QUARN_PDF_NAME &&
         std::strcmp(quarn_pdf_name(pdf, object), name) == 0;
}

std::optional<Matrix> matrix_from_object(quarn_pdf* pdf, const void* object) {
  if (object == nullptr || quarn_pdf_kind(pdf, object) != QUARN_PDF_ARRAY) return std::nullopt;
  if (quarn_pdf_array_length(pdf, object) != 6) return std::nullopt;
  float v[6];
  for (int i = 0; i < 6; ++i) {
    const void* item = quarn_pdf_array_get(pdf, object, i);
    if (!is_number(pdf, item)) return std::nullopt;
    v[i] = static_cast<float>(quarn_pdf_real(pdf, item));
  }
  return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// The page's own UserUnit when it is a positive finite number, else 1.
float page_user_unit(quarn_pdf* pdf, const void* page) {
  const void* unit = quarn_pdf_dict_get(pdf, page, "UserUnit");
  if (!is_number(pdf, unit)) return 1.0f;
  const float value = static_cast<float>(quarn_pdf_real(pdf, unit));
  return std::isfinite(value) && value > 0.0f ? value : 1.0f;
}

float points_to_project_units(const Project& project) {
  return project.unit == core_types::units::Unit::Inch ? 1.0f / 72.0f : 0.35277778f;
}

}  // namespace pdf_import_detail

using namespace pdf_import_detail;

// --- the gate and the document -----------------------------------------------------

Matrix concat_pdf_cm(const Matrix& m, const Matrix& n) {
  return Matrix{m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
                m.c * n.b + m.d * n.d,       m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

bool has_pdf_marker(std::string_view bytes) {
  return bytes.substr(0, 65536).find("%PDF") != std::string_view::npos;
}

core_types::Result<std::string> load_pdf_compatible_bytes(const std::filesystem::path& path) {
  core_types::outside_file::ReadOptions options;
  options.max_bytes = kMaxPdfFileBytes;
  options.kind = "a PDF file";
  options.utf8 = false;
  core_types::Result<std::string> bytes = core_types::outside_file::read(path, options);
  if (!bytes.ok()) return bytes;
  if (!has_pdf_marker(*bytes)) return make_error(std::string(kNotPdfCompatible));
  return bytes;
}

core_types::Result<PdfDocument> PdfDocument::open(std::string_view bytes) {
  char error[256] = {};
  quarn_pdf* pdf = quarn_pdf_open(bytes_of(bytes), bytes.size(), error, sizeof error);
  if (pdf == nullptr) return make_error(std::string("PDF load error: ") + error);
  return PdfDocument(pdf);
}

PdfDocument& PdfDocument::operator=(PdfDocument&& other) noexcept {
  if (this != &other) {
    quarn_pdf_close(pdf_);
    pdf_ = std::exchange(other.pdf_, nullptr);
  }
  return *this;
}

PdfDocument::~PdfDocument() { quarn_pdf_close(pdf_); }

bool pdf_has_ai_piece_info(const PdfDocument& document) {
  quarn_pdf* pdf = document.handle();
  const int count = quarn_pdf_object_count(pdf);
  for (int number = 1; number < count; ++number) {
    const void* object = quarn_pdf_object(pdf, number);
    if (object != nullptr && quarn_pdf_kind(pdf, object) == QUARN_PDF_DICT &&
        quarn_pdf_dict_get(pdf, object, "PieceInfo") != nullptr) {
      return true;
    }
  }
  return false;
}

std::string append_ai_pdf_hint_if_applicable(const std::filesystem::path& path, std::string error) {
  core_types::Result<std::string> bytes = load_pdf_compatible_bytes(path);
  if (!bytes.ok()) return error;
  core_types::Result<PdfDocument> document = PdfDocument::open(*bytes);
  if (document.ok() && pdf_has_ai_piece_info(*document)) error += kPieceInfoHint;
  return error;
}

// --- content-stream operations -----------------------------------------------------

namespace pdf_import_detail {

enum class Opcode : std::uint8_t {
  m, l, c, v, y, re, h, paint, close_paint, n, q, Q, cm, Do, BT, ET
};

struct Operand {
  bool number = false;
  float value = 0.0f;
  std::int32_t name = -1;  // index into the names: the first operand of Do, a name
};

struct Operation {
  Opcode code = Opcode::h;
  std::uint32_t first = 0;  // operands kept: [first, first + count)
  std::uint32_t count = 0;
  std::uint32_t total = 0;  // operands the operator was given
};

struct Operations {
  std::vector<Operation> ops;
  std::vector<Operand> operands;
  std::vector<std::string> names;
};

// Operands kept for one operator: its first and its last ones, which are
// all any operator here reads.
constexpr std::size_t kKeptOperands = 16;

std::optional<Opcode> opcode_of(std::string_view word) {
  switch (word.size()) {
    case 1:
      switch (word[0]) {
        case 'm': return Opcode::m;
        case 'l': return Opcode::l;
        case 'c': return Opcode::c;
        case 'v': return Opcode::v;
        case 'y': return Opcode::y;
        case 'h': return Opcode::h;
        case 'S': case 'f': case 'F': case 'B': case 'W': return Opcode::paint;
        case 's': case 'b': return Opcode::close_paint;
        case 'n': return Opcode::n;
        case 'q': return Opcode::q;
        case 'Q': return Opcode::Q;
        default: return std::nullopt;
      }
    case 2:
      if (word == "re") return Opcode::re;
      if (word == "cm") return Opcode::cm;
      if (word == "Do") return Opcode::Do;
      if (word == "BT") return Opcode::BT;
      if (word == "ET") return Opcode::ET;
      if (word == "f*" || word == "B*" || word == "W*" || word == "F*") return Opcode::paint;
      if (word == "b*") return Opcode::close_paint;
      return std::nullopt;
    default: return std::nullopt;
  }
}

struct Lexer {
  quarn_pdf_lexer* lexer;
  explicit Lexer(quarn_pdf_lexer* l) : lexer(l) {}
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;
  ~Lexer() { quarn_pdf_lexer_close(lexer); }
};

// The operations of content-stream bytes; the reason when they cannot be
// read as such.
core_types::Result<Operations> parse_operations(quarn_pdf* pdf, std::string_view bytes) {
  const Lexer lexer(quarn_pdf_lexer_open(pdf, bytes_of(bytes), bytes.size()));
  if (lexer.lexer == nullptr) return make_error(std::string(quarn_pdf_error(pdf)));
  Operations out;
  // The operands of the operator to come: the first and the latest ones.
  std::array<Operand, kKeptOperands> pending;
  std::size_t kept = 0;
  std::uint32_t total = 0;
  // The text of the first operand when it is a name (only `Do` reads it).
  std::string first_name;
  int nesting = 0;  // inside arrays and dictionaries
  quarn_pdf_token token{};
  const auto push = [&](Operand operand) {
    if (kept == kKeptOperands) {
      std::copy(pending.begin() + kKeptOperands / 2 + 1, pending.end(), pending.begin() + 1);
      kept = kKeptOperands / 2;
    }
    pending[kept++] = operand;
    ++total;
  };
  for (;;) {
    const int kind = quarn_pdf_lex(lexer.lexer, &token);
    if (kind == QUARN_PDF_TOKEN_END) break;
    if (kind == QUARN_PDF_TOKEN_ERROR) {
      const std::string reason = quarn_pdf_error(pdf);
      return make_error(reason.empty() ? "unexpected character in the content stream" : reason);
    }
    if (kind == QUARN_PDF_TOKEN_OPEN_ARRAY || kind == QUARN_PDF_TOKEN_OPEN_DICT) {
      ++nesting;
      continue;
    }
    if (kind == QUARN_PDF_TOKEN_CLOSE_ARRAY || kind == QUARN_PDF_TOKEN_CLOSE_DICT) {
      if (nesting > 0 && --nesting == 0) push(Operand{});
      continue;
    }
    if (nesting > 0) continue;
    if (kind == QUARN_PDF_TOKEN_NUMBER) {
      push(Operand{true, static_cast<float>(token.number), -1});
    } else if (kind == QUARN_PDF_TOKEN_NAME) {
      if (total == 0) first_name.assign(token.text, token.length);
      push(Operand{false, 0.0f, total == 0 ? 0 : -1});
    } else if (kind == QUARN_PDF_TOKEN_KEYWORD) {
      const std::string_view word(token.text, token.length);
      if (word == "ID") {
        // An inline image: its data is not tokens.
        if (quarn_pdf_lexer_skip_inline_image(lexer.lexer) != 0) {
          return make_error("an inline image has no end (EI)");
        }
      } else if (const std::optional<Opcode> code = opcode_of(word)) {
        if (*code == Opcode::Do && kept > 0 && pending[0].name == 0) {
          out.names.push_back(first_name);
          pending[0].name = static_cast<std::int32_t>(out.names.size() - 1);
        } else if (kept > 0) {
          pending[0].name = -1;
        }
        out.ops.push_back(Operation{*code, static_cast<std::uint32_t>(out.operands.size()),
                                    static_cast<std::uint32_t>(kept), total});
        out.operands.insert(out.operands.end(), pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(kept));
      }
      kept = 0;
      total = 0;
    } else {
      push(Operand{});
    }
  }
  return out;
}

}  // namespace pdf_import_detail

// --- the vector interpreter --------------------------------------------------------

namespace pdf_import_detail {

struct PathScratch {
  std::vector<std::vector<Point>> finished;
  std::vector<Point> current;
  bool has_current = false;
  float cx = 0.0f, cy = 0.0f;  // the current point in user space
};

class Interpreter {
 public:
  Interpreter(ImportBatch& batch, quarn_pdf* pdf, float scale) : batch_(batch), pdf_(pdf), scale_(scale) {}

  core_types::Status run(const Operations& ops, int depth, const void* resources, Matrix m);
  void flush();
  std::size_t added() const { return added_; }

 private:
  Point map(const Matrix& m, float x, float y) const {
    return Point{(x * m.a + y * m.c + m.e) * scale_, (x * m.b + y * m.d + m.f) * scale_};
  }
  void move_to(const Matrix& m, float x, float y);
  void line_to(const Matrix& m, float x, float y);
  void cubic_to(const Matrix& m, float x1, float y1, float x2, float y2, float x3, float y3);
  void close();
  core_types::Status draw_form(const Operations& ops, const Operation& op, int depth, const void* resources,
                               const Matrix& m);

  ImportBatch& batch_;
  quarn_pdf* pdf_;
  float scale_;
  PathScratch path_;
  std::vector<Matrix> stack_;
  std::size_t added_ = 0;
  std::uint64_t budget_ = kMaxInterpretedOperations;
  // Forms already read, by their stream: a form drawn again is not read
  // again; none for a form whose bytes are not operations.
  std::map<const void*, std::shared_ptr<const Operations>> forms_;
};

void Interpreter::move_to(const Matrix& m, float x, float y) {
  if (path_.current.size() >= 2) path_.finished.push_back(std::move(path_.current));
  path_.current.clear();
  path_.current.push_back(map(m, x, y));
  path_.has_current = true;
  path_.cx = x;
  path_.cy = y;
}

void Interpreter::line_to(const Matrix& m, float x, float y) {
  path_.current.push_back(map(m, x, y));
  path_.has_current = true;
  path_.cx = x;
  path_.cy = y;
}

void Interpreter::cubic_to(const Matrix& m, float x1, float y1, float x2, float y2, float x3, float y3) {
  if (!path_.has_current) {
    move_to(m, x3, y3);
    return;
  }
  const Point p0 = map(m, path_.cx, path_.cy), p1 = map(m, x1, y1), p2 = map(m, x2, y2), p3 = map(m, x3, y3);
  if (path_.current.empty()) path_.current.push_back(p0);
  for (int i = 1; i <= 16; ++i) {
    const float t = static_cast<float>(i) / 16.0f, u = 1.0f - t;
    const float w0 = u * u * u, w1 = 3.0f * u * u * t, w2 = 3.0f * u * t * t, w3 = t * t * t;
    path_.current.push_back(Point{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                                  w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
  }
  path_.cx = x3;
  path_.cy = y3;
}

void Interpreter::close() {
  if (path_.current.size() >= 2) {
    const Point first = path_.current.front(), last = path_.current.back();
    if (std::fabs(first.x - last.x) > 1e-6f || std::fabs(first.y - last.y) > 1e-6f) path_.current.push_back(first);
    path_.finished.push_back(std::move(path_.current));
  }
  path_.current.clear();
  path_.has_current = false;
}

void Interpreter::flush() {
  if (path_.current.size() >= 2) path_.finished.push_back(std::move(path_.current));
  for (std::vector<Point>& points : path_.finished) {
    if (batch_.add_polyline(std::move(points))) ++added_;
  }
  path_ = PathScratch{};
}

core_types::Status Interpreter::run(const Operations& ops, int depth, const void* resources, Matrix m) {
  if (depth > kMaxFormDepth) return {};
  int text = 0;
  float v[6];
  for (const Operation& op : ops.ops) {
    if (budget_ == 0) return {};
    --budget_;
    if (text > 0) {
      if (op.code == Opcode::BT) ++text;
      else if (op.code == Opcode::ET) --text;
      continue;
    }
    const Operand* operands = ops.operands.data() + op.first;
    // The last `k` operands as numbers: false when there are fewer (the
    // operator is ignored); an error when an operand is not a number.
    const auto numbers = [&](std::uint32_t k, std::string_view malformed) -> core_types::Result<bool> {
      for (std::uint32_t i = 0; i < op.count; ++i) {
        if (!operands[i].number) return make_error(std::string(malformed));
      }
      if (op.count < k) return false;
      for (std::uint32_t i = 0; i < k; ++i) v[i] = operands[op.count - k + i].value;
      return true;
    };
    switch (op.code) {
      case Opcode::m:
      case Opcode::l: {
        core_types::Result<bool> got = numbers(2, "Malformed PDF path op.");
        if (!got.ok()) return got.error();
        if (!*got) break;
        if (op.code == Opcode::m) move_to(m, v[0], v[1]);
        else line_to(m, v[0], v[1]);
        break;
      }
      case Opcode::c: {
        core_types::Result<bool> got = numbers(6, "Malformed PDF `c`.");
        if (!got.ok()) return got.error();
        if (*got) cubic_to(m, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      }
      case Opcode::v: {
        core_types::Result<bool> got = numbers(4, "Malformed PDF `v`.");
        if (!got.ok()) return got.error();
        if (*got && path_.has_current) cubic_to(m, path_.cx, path_.cy, v[0], v[1], v[2], v[3]);
        break;
      }
      case Opcode::y: {
        core_types::Result<bool> got = numbers(4, "Malformed PDF `y`.");
        if (!got.ok()) return got.error();
        if (*got) cubic_to(m, v[0], v[1], v[2], v[3], v[2], v[3]);
        break;
      }
      case Opcode::re: {
        core_types::Result<bool> got = numbers(4, "Malformed PDF `re`.");
        if (!got.ok()) return got.error();
        if (!*got) break;
        const float x = v[0], y = v[1], w = v[2], h = v[3];
        move_to(m, x, y);
        line_to(m, x + w, y);
        line_to(m, x + w, y + h);
        line_to(m, x, y + h);
        close();
        break;
      }
      case Opcode::h: close(); break;
      case Opcode::paint: flush(); break;
      case Opcode::close_paint:
        close();
        flush();
        break;
      case Opcode::n: path_ = PathScratch{}; break;
      case Opcode::q: stack_.push_back(m); break;
      case Opcode::Q:
        if (!stack_.empty()) {
          m = stack_.back();
          stack_.pop_back();
        }
        break;
      case Opcode::cm: {
        for (std::uint32_t i = 0; i < op.count; ++i) {
          if (!operands[i].number) {
            return make_error("Malformed PDF `cm` operator (" + std::to_string(op.total) + " operands)");
          }
        }
        if (op.total != 6) return make_error("Malformed PDF `cm` matrix.");
        const Matrix given{operands[0].value, operands[1].value, operands[2].value,
                           operands[3].value, operands[4].value, operands[5].value};
        m = concat_pdf_cm(given, m);
        break;
      }
      case Opcode::Do: {
        core_types::Status drawn = draw_form(ops, op, depth, resources, m);
        if (!drawn.ok()) return drawn;
        break;
      }
      case Opcode::BT: text = 1; break;
      case Opcode::ET: break;
    }
  }
  return {};
}

core_types::Status Interpreter::draw_form(const Operations& ops, const Operation& op, int depth,
                                          const void* resources, const Matrix& m) {
  if (resources == nullptr || op.count == 0) return {};
  const Operand& first = ops.operands[op.first];
  if (first.name < 0) return {};
  const void* xobjects = resolve_dict(pdf_, quarn_pdf_dict_get(pdf_, resources, "XObject"));
  if (xobjects == nullptr) return {};
  const std::string& name = ops.names[static_cast<std::size_t>(first.name)];
  const void* form = resolve_stream(pdf_, quarn_pdf_dict_get(pdf_, xobjects, name.c_str()));
  if (form == nullptr || !name_is(pdf_, quarn_pdf_dict_get(pdf_, form, "Subtype"), "Form")) return {};
  if (depth + 1 > kMaxFormDepth) return {};
  const void* own = resolve_dict(pdf_, quarn_pdf_dict_get(pdf_, form, "Resources"));
  const void* form_resources = own != nullptr ? own : resources;
  const Matrix matrix = matrix_from_object(pdf_, quarn_pdf_dict_get(pdf_, form, "Matrix")).value_or(Matrix{});

  const void* key = quarn_pdf_resolve(pdf_, form);
  auto found = forms_.find(key);
  if (found == forms_.end()) {
    std::shared_ptr<const Operations> parsed;
    AdapterBuffer bytes;
    int read = quarn_pdf_stream_bytes(pdf_, form, 1, kMaxContentBytes, &bytes.data, &bytes.size);
    if (read == 1) return make_error("Failed to read page content: a form's content is larger than 256 MiB");
    if (read != 0) read = quarn_pdf_stream_bytes(pdf_, form, 0, kMaxContentBytes, &bytes.data, &bytes.size);
    if (read == 0) {
      core_types::Result<Operations> operations = parse_operations(pdf_, bytes.view());
      if (operations.ok()) parsed = std::make_shared<const Operations>(std::move(*operations));
    }
    found = forms_.emplace(key, std::move(parsed)).first;
  }
  if (!found->second) return {};
  const std::shared_ptr<const Operations> body = found->second;
  return run(*body, depth + 1, form_resources, concat_pdf_cm(matrix, m));
}

// The page's resources: its own, else the nearest of at most 31 ancestors'.
const void* page_resources(quarn_pdf* pdf, const void* page) {
  const void* node = page;
  for (int level = 0; level <= 31 && node != nullptr; ++level) {
    if (const void* found = resolve_dict(pdf, quarn_pdf_dict_get(pdf, node, "Resources"))) return found;
    node = resolve_dict(pdf, quarn_pdf_dict_get(pdf, node, "Parent"));
  }
  return nullptr;
}

// The first page's decoded content.
core_types::Status read_page_content(quarn_pdf* pdf, const void* page, AdapterBuffer& content) {
  const int read = quarn_pdf_page_content(pdf, page, kMaxContentBytes, &content.data, &content.size);
  if (read == 1) return make_error("Failed to read page content: the content is larger than 256 MiB");
  if (read != 0) return make_error(std::string("Failed to read page content: ") + quarn_pdf_error(pdf));
  return {};
}

// The shapes are gathered apart and stored only when the whole page was
// read, so a route that fails leaves neither shapes nor undo steps.
core_types::Result<std::size_t> import_vectors_of_document(Project& project, std::string_view bytes,
                                                           const std::string& name, Placement* placed) {
  core_types::Result<PdfDocument> document = PdfDocument::open(bytes);
  if (!document.ok()) return document.error();
  quarn_pdf* pdf = document->handle();
  const void* page = quarn_pdf_page_count(pdf) > 0 ? quarn_pdf_page(pdf, 0) : nullptr;
  if (page == nullptr) return make_error("PDF has no pages.");
  const float scale = std::max(page_user_unit(pdf, page), 1e-9f) * points_to_project_units(project);
  AdapterBuffer content;
  core_types::Status read = read_page_content(pdf, page, content);
  if (!read.ok()) return read.error();
  core_types::Result<Operations> ops = parse_operations(pdf, content.view());
  if (!ops.ok()) return make_error("PDF content parse error: " + ops.message());
  const std::uint32_t group = project.drawing().take_vector_group_id();
  ImportBatch batch(project, name, group);
  batch.reserve(static_cast<std::size_t>(std::count_if(ops->ops.begin(), ops->ops.end(), [](const Operation& op) {
    return op.code == Opcode::paint || op.code == Opcode::close_paint;
  })));
  Interpreter interpreter(batch, pdf, scale);
  core_types::Status ran = interpreter.run(*ops, 0, page_resources(pdf, page), Matrix{});
  if (!ran.ok()) return ran.error();
  interpreter.flush();
  if (interpreter.added() == 0) return make_error(std::string(kNoVectorPaths));
  if (placed != nullptr) *placed = place_import_batch_at_real_size(project, batch);
  batch.append_to(project);
  return interpreter.added();
}

}  // namespace pdf_import_detail

core_types::Result<std::size_t> import_pdf_vector_bytes(Project& project, std::string_view bytes,
                                                        const std::string& name, Placement* placed) {
  return import_vectors_of_document(project, bytes, name, placed);
}

core_types::Result<std::size_t> import_pdf_vectors_into_project(Project& project, const std::filesystem::path& path,
                                                                Placement* placed) {
  core_types::Result<std::string> bytes = load_pdf_compatible_bytes(path);
  if (!bytes.ok()) return bytes.error();
  return import_pdf_vector_bytes(project, *bytes, import_name_for(path.string(), "Imported PDF"), placed);
}

core_types::Result<long long> count_pdf_page1_tokens(std::string_view bytes) {
  core_types::Result<PdfDocument> document = PdfDocument::open(bytes);
  if (!document.ok()) return document.error();
  quarn_pdf* pdf = document->handle();
  const void* page = quarn_pdf_page_count(pdf) > 0 ? quarn_pdf_page(pdf, 0) : nullptr;
  if (page == nullptr) return make_error("PDF has no pages.");
  AdapterBuffer content;
  core_types::Status read = read_page_content(pdf, page, content);
  if (!read.ok()) return read.error();
  const long long count = quarn_pdf_count_tokens(pdf, content.data, content.size);
  if (count < 0) return make_error(std::string("PDF content parse error: ") + quarn_pdf_error(pdf));
  return count;
}

// --- embedded pictures -------------------------------------------------------------

namespace pdf_import_detail {

std::vector<std::string> parse_filter_names(quarn_pdf* pdf, const void* filter) {
  std::vector<std::string> names;
  if (filter == nullptr) return names;
  const int kind = quarn_pdf_kind(pdf, filter);
  if (kind == QUARN_PDF_NAME) {
    names.emplace_back(quarn_pdf_name(pdf, filter));
  } else if (kind == QUARN_PDF_ARRAY) {
    const int n = quarn_pdf_array_length(pdf, filter);
    for (int i = 0; i < n; ++i) {
      const void* item = quarn_pdf_array_get(pdf, filter, i);
      if (quarn_pdf_kind(pdf, item) == QUARN_PDF_NAME) names.emplace_back(quarn_pdf_name(pdf, item));
    }
  }
  return names;
}

// The picture format the bytes begin with.
std::optional<ImageFormat> sniff_image_format(std::string_view b) {
  const auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts(std::string_view("\xFF\xD8\xFF", 3))) return ImageFormat::Jpeg;
  if (starts(std::string_view("\x89PNG\r\n\x1a\n", 8))) return ImageFormat::Png;
  if (starts("GIF87a") || starts("GIF89a")) return ImageFormat::Gif;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ImageFormat::Tiff;
  if (b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP") return ImageFormat::Webp;
  if (starts("BM")) return ImageFormat::Bmp;
  return std::nullopt;
}

std::optional<DecodedImage> decode_stored_image(quarn_pdf* pdf, const void* stream) {
  AdapterBuffer stored;
  if (quarn_pdf_stream_bytes(pdf, stream, 0, kMaxContentBytes, &stored.data, &stored.size) != 0) return std::nullopt;
  const std::optional<ImageFormat> format = sniff_image_format(stored.view());
  if (!format) return std::nullopt;
  core_types::Result<DecodedImage> decoded = decode_image_bytes(stored.view(), *format);
  if (!decoded.ok()) return std::nullopt;
  return std::move(*decoded);
}

// Samples of 8 bits in DeviceRGB or DeviceGray, through the library's
// decoding of the stream's filters with their parameters (predictors
// included); none when the image is not of that kind.
std::optional<DecodedImage> decode_raw_samples(quarn_pdf* pdf, const void* stream, std::uint32_t width,
                                               std::uint32_t height, const std::vector<std::string>& filters) {
  const void* bits = quarn_pdf_dict_get(pdf, stream, "BitsPerComponent");
  if (quarn_pdf_kind(pdf, bits) == QUARN_PDF_INT && quarn_pdf_int(pdf, bits) != 8) return std::nullopt;
  for (const std::string& filter : filters) {
    if (filter != "FlateDecode") return std::nullopt;
  }
  const void* space = quarn_pdf_dict_get(pdf, stream, "ColorSpace");
  std::uint32_t channels = 0;
  if (name_is(pdf, space, "DeviceRGB")) channels = 3;
  else if (name_is(pdf, space, "DeviceGray")) channels = 1;
  else return std::nullopt;
  const std::size_t needed = std::size_t{width} * height * channels;
  AdapterBuffer samples;
  const int read = quarn_pdf_stream_bytes(pdf, stream, 1, needed, &samples.data, &samples.size);
  // More bytes than needed are allowed; only the first are used.
  if (read == 1) {
    AdapterBuffer more;
    if (quarn_pdf_stream_bytes(pdf, stream, 1, kMaxContentBytes, &more.data, &more.size) != 0) return std::nullopt;
    std::swap(samples.data, more.data);
    std::swap(samples.size, more.size);
  } else if (read != 0) {
    return std::nullopt;
  }
  if (samples.size < needed) return std::nullopt;
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.samples.assign(samples.data, samples.data + needed);
  return image;
}

}  // namespace pdf_import_detail

core_types::Result<std::optional<DecodedImage>> decode_largest_pdf_embedded_image(std::string_view bytes) {
  core_types::Result<PdfDocument> document = PdfDocument::open(bytes);
  if (!document.ok()) return document.error();
  quarn_pdf* pdf = document->handle();
  std::optional<DecodedImage> best;
  std::int64_t best_area = 0;
  const int count = quarn_pdf_object_count(pdf);
  for (int number = 1; number < count; ++number) {
    const void* object = quarn_pdf_object(pdf, number);
    if (object == nullptr || !quarn_pdf_is_stream(pdf, object)) continue;
    if (!name_is(pdf, quarn_pdf_dict_get(pdf, object, "Subtype"), "Image")) continue;
    const void* w = quarn_pdf_dict_get(pdf, object, "Width");
    const void* h = quarn_pdf_dict_get(pdf, object, "Height");
    if (quarn_pdf_kind(pdf, w) != QUARN_PDF_INT || quarn_pdf_kind(pdf, h) != QUARN_PDF_INT) continue;
    const long long width = quarn_pdf_int(pdf, w), height = quarn_pdf_int(pdf, h);
    // Pictures of more pixels than the decoders take are refused unread.
    if (width <= 0 || height <= 0 || width > std::int64_t{kMaxImagePixels} || height > std::int64_t{kMaxImagePixels})
      continue;
    const std::int64_t area = std::int64_t{width} * height;
    if (area > std::int64_t{kMaxImagePixels}) continue;
    if (best && area <= best_area) continue;
    const std::vector<std::string> filters = parse_filter_names(pdf, quarn_pdf_dict_get(pdf, object, "Filter"));
    std::optional<DecodedImage> image;
    if (std::find(filters.begin(), filters.end(), "DCTDecode") == filters.end()) {
      image = decode_raw_samples(pdf, object, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                 filters);
    }
    if (!image) image = decode_stored_image(pdf, object);
    if (!image) continue;
    best = std::move(image);
    best_area = area;
  }
  return best;
}

core_types::Result<std::optional<DecodedImage>> decode_largest_pdf_embedded_image(const std::filesystem::path& path) {
  core_types::Result<std::string> bytes = load_pdf_compatible_bytes(path);
  if (!bytes.ok()) return bytes.error();
  return decode_largest_pdf_embedded_image(std::string_view(*bytes));
}

core_types::Result<std::string> import_pdf_or_ai_as_raster_fill_toolpath(Project& project,
                                                                         toolpath_sync::ToolpathStore& store,
                                                                         const std::filesystem::path& path,
                                                                         float scale) {
  if (project.machine_type != core_types::machine::MachineType::LaserCutter) {
    return make_error(std::string(kEmbeddedNotSupported));
  }
  core_types::Result<std::optional<DecodedImage>> found = decode_largest_pdf_embedded_image(path);
  if (!found.ok()) return found.error();
  if (!*found) return make_error(append_ai_pdf_hint_if_applicable(path, std::string(kNoEmbeddedImage)));
  return insert_laser_fill_toolpath_from_luma8(project, store, luma8_on_white(**found), scale);
}

// --- the page trace ----------------------------------------------------------------

core_types::Result<std::pair<float, float>> mediabox_wh_pt(const PdfDocument& document, const void* page) {
  quarn_pdf* pdf = document.handle();
  const void* box = quarn_pdf_dict_get(pdf, page, "MediaBox");
  if (box == nullptr) box = quarn_pdf_dict_get(pdf, page, "CropBox");
  if (box == nullptr) return make_error("PDF page has no MediaBox/CropBox.");
  if (quarn_pdf_is_reference(pdf, box)) {
    const void* target = quarn_pdf_resolve(pdf, box);
    if (target == nullptr) return make_error(std::string("MediaBox deref: ") + quarn_pdf_error(pdf));
    if (quarn_pdf_kind(pdf, target) != QUARN_PDF_ARRAY) return make_error("MediaBox reference is not an array.");
    box = target;
  } else if (quarn_pdf_kind(pdf, box) != QUARN_PDF_ARRAY) {
    return make_error("MediaBox has unexpected type.");
  }
  if (quarn_pdf_array_length(pdf, box) < 4) return make_error("MediaBox array too short.");
  float v[4];
  static constexpr const char* kNames[] = {"MediaBox x0", "MediaBox y0", "MediaBox x1", "MediaBox y1"};
  for (int i = 0; i < 4; ++i) {
    const void* item = quarn_pdf_array_get(pdf, box, i);
    if (!is_number(pdf, item)) return make_error(kNames[i]);
    v[i] = static_cast<float>(quarn_pdf_real(pdf, item));
  }
  return std::pair{std::fabs(v[2] - v[0]), std::fabs(v[3] - v[1])};
}

core_types::Result<std::size_t> append_traced_vectors_from_pdf_bytes(Project& project, std::string_view bytes,
                                                                     const std::string& base_name) {
  core_types::Result<PdfDocument> document = PdfDocument::open(bytes);
  if (!document.ok()) return document.error();
  quarn_pdf* pdf = document->handle();
  const void* page = quarn_pdf_page_count(pdf) > 0 ? quarn_pdf_page(pdf, 0) : nullptr;
  if (page == nullptr) return make_error("PDF has no page 1.");
  core_types::Result<std::pair<float, float>> size_pt = mediabox_wh_pt(*document, page);
  if (!size_pt.ok()) return size_pt.error();
  const float to_units = std::max(page_user_unit(pdf, page), 1e-9f) * points_to_project_units(project);
  const float page_w = size_pt->first * to_units, page_h = size_pt->second * to_units;

  AdapterBuffer rendered;
  int width = 0, height = 0;
  if (quarn_pdf_render_page_gray(pdf, 0, kTracedPageSide, &rendered.data, &width, &height) != 0) {
    return make_error(std::string("Failed to render the PDF page: ") + quarn_pdf_error(pdf));
  }
  rendered.size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  bitmap_trace::TraceImage picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.pixels.assign(rendered.data, rendered.data + rendered.size);
  bitmap_trace::TraceSettings settings;
  settings.speckle = 2;
  core_types::Result<std::vector<bitmap_trace::Outline>> traced = bitmap_trace::trace_outlines(picture, settings);
  if (!traced.ok()) return make_error("Vector trace (potrace): " + traced.message());
  // Pixels (y down from the top) to the page's real size (y up).
  const float sx = page_w / static_cast<float>(width), sy = page_h / static_cast<float>(height);
  for (bitmap_trace::Outline& outline : *traced) {
    for (Point& p : outline) p = Point{p.x * sx, (static_cast<float>(height) - p.y) * sy};
  }
  return bitmap_trace::add_traced_outlines(project, std::move(*traced), base_name + " trace");
}

core_types::Result<std::size_t> append_traced_vectors_from_pdf_page1(Project& project,
                                                                     const std::filesystem::path& path,
                                                                     const std::string& base_name) {
  core_types::Result<std::string> bytes = load_pdf_compatible_bytes(path);
  if (!bytes.ok()) return bytes.error();
  return append_traced_vectors_from_pdf_bytes(project, *bytes, base_name);
}

// --- the routes for the dispatch ---------------------------------------------------

core_types::Result<std::size_t> MupdfPdfImporter::import_vectors(Project& project, const std::filesystem::path& path,
                                                                 Placement& placed) {
  return import_pdf_vectors_into_project(project, path, &placed);
}

std::string MupdfPdfImporter::vector_error_hint(const std::filesystem::path& path, std::string error) {
  return append_ai_pdf_hint_if_applicable(path, std::move(error));
}

core_types::Result<std::string> MupdfPdfImporter::import_embedded_image(Project& project,
                                                                        toolpath_sync::ToolpathStore& store,
                                                                        const std::filesystem::path& path) {
  return import_pdf_or_ai_as_raster_fill_toolpath(project, store, path, 1.0f);
}

core_types::Result<std::size_t> MupdfPdfImporter::trace_first_page(Project& project, const std::filesystem::path& path,
                                                                   const std::string& base_name) {
  return append_traced_vectors_from_pdf_page1(project, path, base_name);
}

}  // namespace app::importers::pdf

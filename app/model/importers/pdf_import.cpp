/*
 * Turns a PDF's first page, or a picture inside the file, into project geometry or a laser fill.
 * In the vector route, bytes pass the marker check, are opened through the adapter, and flow as
 * runs of operators into an interpreter that flattens paths into polylines; these reach the
 * project only once the whole page has been read. The picture route scans the numbered objects for
 * the largest image it can decode, and the trace route renders the page and outlines its pixels.
 * All borrow handles from one open document, which must outlive every lexer, cache and handle
 * taken from it.
 */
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
#include <span>
#include <string>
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
  // The data pointer is handed to the adapter by address, to be filled with a malloc'd buffer.
  // Copying is deleted because two owners would free the same buffer twice.
  unsigned char* data = nullptr;
  std::size_t size = 0;
  AdapterBuffer() = default;
  AdapterBuffer(const AdapterBuffer&) = delete;
  AdapterBuffer& operator=(const AdapterBuffer&) = delete;
  ~AdapterBuffer() { quarn_pdf_free(data); }
  std::string_view view() const { return {reinterpret_cast<const char*>(data), size}; }
};

// The view is not terminated and keeps no bytes alive, so the result must always travel with the
// view's size and be used while the text still exists.
const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool is_number(quarn_pdf* pdf, const void* object) {
  const int kind = quarn_pdf_kind(pdf, object);
  return kind == QUARN_PDF_INT || kind == QUARN_PDF_REAL;
}

// The object when it is (or a reference leads to) a dictionary.
const void* resolve_dict(quarn_pdf* pdf, const void* object) {
  // The resolved object is returned, not the reference, so that two references to one dictionary
  // give the same pointer. The interpreter relies on this when it uses a resources dictionary as
  // the key of its lookup table.
  if (object == nullptr || quarn_pdf_kind(pdf, object) != QUARN_PDF_DICT) return nullptr;
  return quarn_pdf_resolve(pdf, object);
}

// The object when it is (or a reference leads to) a stream.
const void* resolve_stream(quarn_pdf* pdf, const void* object) {
  // Unlike resolve_dict, this hands back the handle as it was given. draw_form resolves it
  // separately, and keeps the handle for reading the bytes and the resolved object for telling
  // forms apart.
  if (object == nullptr || !quarn_pdf_is_stream(pdf, object)) return nullptr;
  return object;
}

// True only for a name object with exactly this text, written without the slash. The kind is
// tested before the text is compared, so a missing entry, a number or a string simply gives false.
bool name_is(quarn_pdf* pdf, const void* object, const char* name) {
  return object != nullptr && quarn_pdf_kind(pdf, object) == QUARN_PDF_NAME &&
         std::strcmp(quarn_pdf_name(pdf, object), name) == 0;
}

// Accepts an array of exactly six numbers, in the order a b c d e f. One item of another kind
// rejects the whole matrix; draw_form then goes on with a default Matrix and does not refuse the
// form.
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
  // UserUnit multiplies the size of a point on this page: with a value of 2, a length of 72 stands
  // for two inches. Callers still raise the result to at least 1e-9, since a positive value can be
  // small enough to make the scale useless.
  const void* unit = quarn_pdf_dict_get(pdf, page, "UserUnit");
  if (!is_number(pdf, unit)) return 1.0f;
  const float value = static_cast<float>(quarn_pdf_real(pdf, unit));
  return std::isfinite(value) && value > 0.0f ? value : 1.0f;
}

// A point is 1/72 inch, or 25.4 / 72 = 0.35277778 mm, so a 72-point line becomes 1 in an inch
// project and 25.4 otherwise. Every unit other than Inch takes the millimetre factor.
float points_to_project_units(const Project& project) {
  return project.unit == core_types::units::Unit::Inch ? 1.0f / 72.0f : 0.35277778f;
}

}  // namespace pdf_import_detail

using namespace pdf_import_detail;

// --- the gate and the document -----------------------------------------------------

Matrix concat_pdf_cm(const Matrix& m, const Matrix& n) {
  // Points are row vectors, so the result applies m first and n second, and the order of the
  // arguments matters. With m moving by 10 in x and n scaling by 2, e becomes 10 * 2 + 0 = 20: the
  // point x = 1 goes to 11 and then to 22. Both `cm` and a form's Matrix therefore pass the new
  // matrix first and the current one second.
  return Matrix{m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
                m.c * n.b + m.d * n.d,       m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

// The marker may stand anywhere in the first 65,536 bytes, so a file with other data ahead of its
// header still passes. It must lie wholly inside that range; shorter input is searched to its end.
bool has_pdf_marker(std::string_view bytes) {
  return bytes.substr(0, 65536).find("%PDF") != std::string_view::npos;
}

// Every route that starts from a path reads its file here, so the size limit and the marker test
// come before the PDF library sees any bytes. The file is read as binary, hence the UTF-8 option
// is off.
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

// The adapter copies the bytes, so the caller's buffer may go once this returns. On failure no
// document exists to ask for its last error, which is why the reason comes back through a local
// buffer.
core_types::Result<PdfDocument> PdfDocument::open(std::string_view bytes) {
  char error[256] = {};
  quarn_pdf* pdf = quarn_pdf_open(bytes_of(bytes), bytes.size(), error, sizeof error);
  if (pdf == nullptr) return make_error(std::string("PDF load error: ") + error);
  return PdfDocument(pdf);
}

// The document held so far is closed before the other's handle is taken, and the other is left
// with null, so each handle has one owner. The self-assignment test keeps the handle from being
// closed and then kept.
PdfDocument& PdfDocument::operator=(PdfDocument&& other) noexcept {
  if (this != &other) {
    quarn_pdf_close(pdf_);
    pdf_ = std::exchange(other.pdf_, nullptr);
  }
  return *this;
}

PdfDocument::~PdfDocument() { quarn_pdf_close(pdf_); }

// Looks through all numbered objects, not just the page, and stops at the first dictionary with a
// PieceInfo entry. Object numbers start at 1, and numbers that hold nothing readable come back as
// null and are passed over.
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

// Only adds to a message that already exists: the file is read and opened afresh, and if either
// fails the original error is returned unchanged, so a second failure never hides the first.
std::string append_ai_pdf_hint_if_applicable(const std::filesystem::path& path, std::string error) {
  core_types::Result<std::string> bytes = load_pdf_compatible_bytes(path);
  if (!bytes.ok()) return error;
  core_types::Result<PdfDocument> document = PdfDocument::open(*bytes);
  if (document.ok() && pdf_has_ai_piece_info(*document)) error += kPieceInfoHint;
  return error;
}

// --- content-stream operations -----------------------------------------------------

namespace pdf_import_detail {

// The operators the interpreter acts on; opcode_of maps keywords to them and drops the rest.
// Stroke, fill and clip operators share `paint`, because only the outline matters here, and
// `close_paint` is for those that close the subpath first. `W` comes before the operator that ends
// the path, so in `W n` the outline is taken at `W` and `n` finds an empty path, while in `W S` it
// is taken once and not twice.
enum class Opcode : std::uint8_t {
  m, l, c, v, y, re, h, paint, close_paint, n, q, Q, cm, Do, BT, ET
};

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

// The drawing operator a keyword the lexer read stands for, if any.
std::optional<Opcode> opcode_of(const quarn_pdf_operator& op) {
  // The adapter keeps at most 3 bytes of a keyword but reports its full length. A view of that
  // full length could run past the 4-byte array, so longer words must be turned away before the
  // view is made; no operator handled here has more than two letters.
  if (op.word_length > 2) return std::nullopt;
  return opcode_of(std::string_view(op.word, op.word_length));
}

// One operator as the interpreter reads it: how many operands it was
// given, and the first and the latest of them (see quarn_pdf_operator).
struct OperatorView {
  Opcode code = Opcode::h;
  std::uint32_t total = 0;
  std::uint32_t kept = 0;
  std::uint32_t numbers = 0;  // bit i: kept operand i is a number
  const float* values = nullptr;
  const char* name = nullptr;  // the first operand, when `Do` is given a name
};

// A form's operators, read once however often the form is drawn.
struct FormOperator {
  Opcode code = Opcode::h;
  // At most QUARN_PDF_KEPT_OPERANDS (16) operands are kept, so their count fits in 8 bits and
  // their number mask in 16. Raising that limit means widening both fields, as well as the 32-bit
  // mask arithmetic in step.
  std::uint8_t kept = 0;
  std::uint16_t numbers = 0;
  std::uint32_t total = 0;
  std::uint32_t first = 0;  // the kept operands: values[first, first + kept)
  std::int32_t name = -1;   // index into the names: the name `Do` was given
};

// A form's operators with their operands packed into shared arrays. Entries refer to them by
// index, since pointers would go stale while the arrays grow. For `1 0 0 1 5 5 cm` followed by `10
// 20 m`, the first operator has first = 0 and kept = 6, the second first = 6 and kept = 2.
struct Operations {
  std::vector<FormOperator> ops;
  std::vector<float> values;
  std::vector<std::string> names;

  // The view points into values and names, so it lasts only as long as this object stays alive and
  // unchanged.
  OperatorView view(const FormOperator& op) const {
    return OperatorView{op.code, op.total, op.kept, op.numbers, values.data() + op.first,
                        op.name < 0 ? nullptr : names[static_cast<std::size_t>(op.name)].c_str()};
  }
};

// The name is passed on for `Do` alone. It still points into the lexer's storage, so the view must
// be used before the next run is read.
OperatorView view_of(Opcode code, const quarn_pdf_operator& op) {
  return OperatorView{code, op.total, op.kept, op.numbers, op.values, code == Opcode::Do ? op.name : nullptr};
}

// The operators of content-stream bytes, read a run at a time, so that they
// are drawn as they are read and never all held at once.
class OperatorReader {
 public:
  // A lexer that could not be opened is not reported here, as a constructor has no result to
  // return; the first call of next() reports it. The bytes are not copied and must outlive the
  // reader.
  OperatorReader(quarn_pdf* pdf, std::string_view bytes)
      : pdf_(pdf), lexer_(quarn_pdf_lexer_open(pdf, bytes_of(bytes), bytes.size())) {}
  OperatorReader(const OperatorReader&) = delete;
  OperatorReader& operator=(const OperatorReader&) = delete;
  ~OperatorReader() { quarn_pdf_lexer_close(lexer_); }

  // The next run of operators, empty once the bytes have ended; the reason
  // when they cannot be read as operators. A run lasts until the next read.
  core_types::Result<std::span<const quarn_pdf_operator>> next() {
    if (lexer_ == nullptr) return make_error(std::string(quarn_pdf_error(pdf_)));
    // The run that reaches the end can still hold operators, so the end is remembered and told
    // only on the following call, as an empty run. Callers can thus stop at the first empty run
    // without losing the last operators.
    if (ended_) return std::span<const quarn_pdf_operator>();
    std::size_t count = 0;
    const int read = quarn_pdf_lex_operators(lexer_, run_.data(), run_.size(), &count);
    // A negative result with an empty library message means that a token could not be read, so a
    // reason is supplied here. Operators read earlier in the same run are lost with it.
    if (read < 0) {
      const std::string reason = quarn_pdf_error(pdf_);
      return make_error(reason.empty() ? "unexpected character in the content stream" : reason);
    }
    ended_ = read == 1;
    return std::span<const quarn_pdf_operator>(run_.data(), count);
  }

 private:
  quarn_pdf* pdf_;
  quarn_pdf_lexer* lexer_;
  bool ended_ = false;
  std::array<quarn_pdf_operator, 128> run_{};
};

// The drawing operators of a form's bytes; the reason when they cannot be
// read as operators.
core_types::Result<Operations> read_operations(quarn_pdf* pdf, std::string_view bytes) {
  OperatorReader reader(pdf, bytes);
  Operations out;
  for (;;) {
    core_types::Result<std::span<const quarn_pdf_operator>> run = reader.next();
    if (!run.ok()) return run.error();
    if (run->empty()) return out;
    for (const quarn_pdf_operator& op : *run) {
      const std::optional<Opcode> code = opcode_of(op);
      if (!code) continue;
      FormOperator kept{*code, static_cast<std::uint8_t>(op.kept), static_cast<std::uint16_t>(op.numbers), op.total,
                        static_cast<std::uint32_t>(out.values.size()), -1};
      if (*code == Opcode::Do && op.name != nullptr) {
        // The lexer's name is valid only until its next read, so the text is copied here and the
        // operator remembers its index.
        out.names.emplace_back(op.name);
        kept.name = static_cast<std::int32_t>(out.names.size() - 1);
      }
      out.values.insert(out.values.end(), op.values, op.values + op.kept);
      out.ops.push_back(kept);
    }
  }
}

}  // namespace pdf_import_detail

// --- the vector interpreter --------------------------------------------------------

namespace pdf_import_detail {

// The path being built: its finished subpaths back to back, then the
// current one. The buffers are kept from path to path.
struct PathScratch {
  // Points are already mapped and in project units, whereas cx and cy stay in user space, because
  // the curve operators need the current point before mapping.
  std::vector<Point> points;
  std::vector<std::size_t> ends;  // where each finished subpath ends
  std::size_t current = 0;        // where the current subpath begins
  bool has_current = false;
  float cx = 0.0f, cy = 0.0f;  // the current point in user space
  // Points and subpaths made since the page began, whether painted,
  // dropped or cleared since.
  std::uint64_t points_made = 0;
  std::uint64_t paths_made = 0;

  std::size_t current_size() const { return points.size() - current; }
  void push(Point p) {
    points.push_back(p);
    ++points_made;
  }
  // Adds no closing point. After a rectangle, five points lie in the buffer, ends holds 5 and
  // current is 5, so the next subpath starts right behind it.
  void finish_current() {
    ends.push_back(points.size());
    current = points.size();
    ++paths_made;
  }
  void drop_current() { points.resize(current); }
  void clear() {
    points.clear();
    ends.clear();
    current = 0;
    has_current = false;
    cx = cy = 0.0f;
  }
};

// The weights of a cubic's control points at t = i/16 for i = 1 … 16.
struct CubicWeights {
  float w0, w1, w2, w3;
};
// Worked out at compile time, as every curve is cut at the same 16 steps. t = 0 is left out
// because the start point is already in the path. At i = 8 the weights are 0.125, 0.375, 0.375 and
// 0.125; at i = 16 they are 0, 0, 0 and 1, so the curve ends on its last control point.
constexpr std::array<CubicWeights, 16> kCubicWeights = [] {
  std::array<CubicWeights, 16> weights{};
  for (int i = 1; i <= 16; ++i) {
    const float t = static_cast<float>(i) / 16.0f, u = 1.0f - t;
    weights[static_cast<std::size_t>(i - 1)] = {u * u * u, 3.0f * u * u * t, 3.0f * u * t * t, t * t * t};
  }
  return weights;
}();

// What an entry of a resources' XObject dictionary leads to: the form's
// stream and the object it is (which tells forms apart), or none when it
// is not a readable form.
struct NamedForm {
  const void* stream = nullptr;
  const void* object = nullptr;
};

// A form as it is drawn: its operators (none when its bytes are not
// operations), its own resources and its matrix.
struct Form {
  std::shared_ptr<const Operations> body;
  const void* resources = nullptr;
  Matrix matrix;
};

// Draws operators into polylines, one step() at a time, for the page and for the forms it draws;
// draw_form calls step() again for each operator of a form. The path, the saved matrices, the
// painted subpaths and the drawing totals are shared by all streams, while each Stream has its own
// matrix, depth, resources and text state. After the last step, call paint() for a path still
// open, then add_painted_to(), which empties the painted list. The document must stay open
// throughout, since the caches hold borrowed handles.
class Interpreter {
 public:
  // What interpreting an operator leaves: go on, stop reading (the
  // operation budget is spent), or fail with error().
  enum class Step { go_on, stop, fail };

  // A content stream being drawn: its own matrix and text nesting.
  struct Stream {
    Matrix m;
    int depth = 0;
    const void* resources = nullptr;
    int text = 0;
  };

  // `file_bytes`: the size of the file, which bounds what the page may draw.
  Interpreter(quarn_pdf* pdf, float scale, std::uint64_t file_bytes)
      : pdf_(pdf), scale_(scale), file_bytes_(file_bytes), bound_(pdf_drawing_bound(file_bytes)) {}

  Step step(const OperatorView& op, Stream& stream);
  // Paints the path being built.
  void paint();
  // Adds the painted subpaths to the batch, each a polyline; returns how
  // many were added.
  std::size_t add_painted_to(ImportBatch& batch);
  const std::string& error() const { return error_; }
  // What of the page was left out, a sentence each.
  std::vector<std::string> left_out() const;

 private:
  // Applies the matrix to a row vector and then the scale from points to project units. The scale
  // is kept out of the matrices, so `cm` operands and form matrices combine in plain PDF units.
  Point map(const Matrix& m, float x, float y) const {
    return Point{(x * m.a + y * m.c + m.e) * scale_, (x * m.b + y * m.d + m.f) * scale_};
  }
  void move_to(const Matrix& m, float x, float y);
  void line_to(const Matrix& m, float x, float y);
  void cubic_to(const Matrix& m, float x1, float y1, float x2, float y2, float x3, float y3);
  void close();
  Step fail(std::string message) {
    error_ = std::move(message);
    return Step::fail;
  }
  Step draw_form(const OperatorView& op, const Stream& stream);
  // Fails once the page has drawn more than the file may.
  Step within_bound();

  quarn_pdf* pdf_;
  float scale_;
  std::uint64_t file_bytes_;
  DrawingBound bound_;
  PathScratch path_;
  // The subpaths painted so far, in order.
  std::vector<std::vector<Point>> painted_;
  std::vector<Matrix> stack_;
  std::uint64_t operations_ = 0;
  bool stopped_ = false;
  std::string error_;
  // The XObject dictionary of each resources dictionary met, and what each
  // entry of those names: looked up once, since a reference to a damaged
  // object is read again, and fails again, each time it is followed.
  std::map<const void*, const void*> xobjects_;
  std::map<const void*, NamedForm> named_;
  // Forms already read, by their object: a form drawn again is not read
  // again.
  std::map<const void*, Form> forms_;
  // The forms being drawn, outermost first (by their form's object).
  std::vector<const void*> drawing_;
  std::size_t too_deep_ = 0;
  std::size_t inside_themselves_ = 0;
};

void Interpreter::move_to(const Matrix& m, float x, float y) {
  // A subpath needs two points to count as a line. A lone point left by an earlier `m` is dropped,
  // so `m m l` yields one subpath that starts at the second `m`.
  if (path_.current_size() >= 2) path_.finish_current();
  else path_.drop_current();
  path_.push(map(m, x, y));
  path_.has_current = true;
  path_.cx = x;
  path_.cy = y;
}

void Interpreter::line_to(const Matrix& m, float x, float y) {
  path_.push(map(m, x, y));
  path_.has_current = true;
  path_.cx = x;
  path_.cy = y;
}

void Interpreter::cubic_to(const Matrix& m, float x1, float y1, float x2, float y2, float x3, float y3) {
  // Without a current point there is nowhere for the curve to start, so only its end point is
  // kept, as the start of a new subpath.
  if (!path_.has_current) {
    move_to(m, x3, y3);
    return;
  }
  // The control points are mapped first and the curve is cut afterwards. An affine map of a Bézier
  // curve is the curve of the mapped control points, so this gives the same points as mapping all
  // 16 and needs only four mappings.
  const Point p0 = map(m, path_.cx, path_.cy), p1 = map(m, x1, y1), p2 = map(m, x2, y2), p3 = map(m, x3, y3);
  if (path_.current_size() == 0) path_.push(p0);
  for (const CubicWeights& w : kCubicWeights) {
    path_.push(Point{w.w0 * p0.x + w.w1 * p1.x + w.w2 * p2.x + w.w3 * p3.x,
                     w.w0 * p0.y + w.w1 * p1.y + w.w2 * p2.y + w.w3 * p3.y});
  }
  path_.cx = x3;
  path_.cy = y3;
}

void Interpreter::close() {
  if (path_.current_size() >= 2) {
    const Point first = path_.points[path_.current], last = path_.points.back();
    // The first point is repeated only when the ends lie more than 1e-6 project units apart in x
    // or y, so a path that already returns to its start gets no doubled point. The first point is
    // copied out beforehand, because push may move the buffer.
    if (std::fabs(first.x - last.x) > 1e-6f || std::fabs(first.y - last.y) > 1e-6f) path_.push(first);
    path_.finish_current();
  } else {
    path_.drop_current();
  }
  // With the flag cleared, a `v` straight after a close is ignored, and a `c` or `y` only starts a
  // subpath at its end point.
  path_.has_current = false;
}

void Interpreter::paint() {
  // An open subpath is taken as it stands, without a closing line. A lone trailing point is not
  // listed in ends, so it is not copied and goes with clear().
  if (path_.current_size() >= 2) path_.finish_current();
  std::size_t begin = 0;
  for (const std::size_t end : path_.ends) {
    painted_.emplace_back(path_.points.begin() + static_cast<std::ptrdiff_t>(begin),
                          path_.points.begin() + static_cast<std::ptrdiff_t>(end));
    begin = end;
  }
  path_.clear();
}

// Moves the points out and empties the list, so a second call adds nothing. The batch may turn a
// polyline down; the count covers only those it took.
std::size_t Interpreter::add_painted_to(ImportBatch& batch) {
  batch.reserve(painted_.size());
  std::size_t added = 0;
  for (std::vector<Point>& points : painted_) {
    if (batch.add_polyline(std::move(points))) ++added;
  }
  painted_.clear();
  return added;
}

Interpreter::Step Interpreter::step(const OperatorView& op, Stream& stream) {
  // The test comes before the count, so exactly bound_.operations operators are carried out and
  // the next one stops the drawing. Operators inside forms come through here too and spend the
  // same budget, so nested forms cannot multiply the work without limit.
  if (operations_ == bound_.operations) {
    stopped_ = true;
    return Step::stop;
  }
  ++operations_;
  // Everything between BT and ET is skipped, `Do` and `cm` included. Inner BTs are counted, so `BT
  // BT ET ET` leaves text only at the second ET. Skipped operators still spend the budget.
  if (stream.text > 0) {
    if (op.code == Opcode::BT) ++stream.text;
    else if (op.code == Opcode::ET) --stream.text;
    return Step::go_on;
  }
  Matrix& m = stream.m;
  // The last `k` operands as numbers: false when there are fewer (the
  // operator is ignored); an error when a kept operand is not a number.
  const std::uint32_t all_numbers = (std::uint32_t{1} << op.kept) - 1;
  const auto enough = [&](std::uint32_t k) { return op.kept >= k; };
  // Counts from the end, because surplus operands stand in front: for `9 1 2 3 4 5 6 c` seven are
  // kept, and last(6, 0) is values[1], which is 1. Call it only after enough(k), or the index
  // wraps below zero.
  const auto last = [&](std::uint32_t k, std::uint32_t i) { return op.values[op.kept - k + i]; };
  switch (op.code) {
    case Opcode::m:
    case Opcode::l:
      // A wrong kind of operand fails the import, while too few are merely ignored, and the kind
      // is tested first: `5 m` does nothing, but `/a 5 m` is an error.
      if (op.numbers != all_numbers) return fail("Malformed PDF path op.");
      if (!enough(2)) break;
      if (op.code == Opcode::m) move_to(m, last(2, 0), last(2, 1));
      else line_to(m, last(2, 0), last(2, 1));
      break;
    case Opcode::c:
      if (op.numbers != all_numbers) return fail("Malformed PDF `c`.");
      if (enough(6)) cubic_to(m, last(6, 0), last(6, 1), last(6, 2), last(6, 3), last(6, 4), last(6, 5));
      break;
    case Opcode::v:
      if (op.numbers != all_numbers) return fail("Malformed PDF `v`.");
      // `v` uses the current point as its first control point, so it means nothing without one and
      // is ignored.
      if (enough(4) && path_.has_current) {
        cubic_to(m, path_.cx, path_.cy, last(4, 0), last(4, 1), last(4, 2), last(4, 3));
      }
      break;
    case Opcode::y:
      if (op.numbers != all_numbers) return fail("Malformed PDF `y`.");
      // `y` gives one control point and the end point; the end point serves as the second control
      // point as well.
      if (enough(4)) cubic_to(m, last(4, 0), last(4, 1), last(4, 2), last(4, 3), last(4, 2), last(4, 3));
      break;
    case Opcode::re: {
      if (op.numbers != all_numbers) return fail("Malformed PDF `re`.");
      if (!enough(4)) break;
      const float x = last(4, 0), y = last(4, 1), w = last(4, 2), h = last(4, 3);
      // A rectangle is built from the ordinary path steps, so an unfinished subpath before it is
      // finished or dropped as usual. close() adds the first corner again, which makes five
      // points; with h = 0 the fourth corner is already the first, and four remain.
      move_to(m, x, y);
      line_to(m, x + w, y);
      line_to(m, x + w, y + h);
      line_to(m, x, y + h);
      close();
      break;
    }
    case Opcode::h: close(); break;
    case Opcode::paint: paint(); break;
    case Opcode::close_paint:
      close();
      paint();
      break;
    case Opcode::n: path_.clear(); break;
    case Opcode::q: stack_.push_back(m); break;
    case Opcode::Q:
      // A Q with nothing saved is ignored and leaves the matrix as it is.
      if (!stack_.empty()) {
        m = stack_.back();
        stack_.pop_back();
      }
      break;
    case Opcode::cm: {
      if (op.numbers != all_numbers) {
        return fail("Malformed PDF `cm` operator (" + std::to_string(op.total) + " operands)");
      }
      // The count given is compared, not the count kept, as the latter stops at 16. Unlike the
      // path operators, `cm` must have exactly six operands: a wrong matrix would misplace
      // everything drawn after it.
      if (op.total != 6) return fail("Malformed PDF `cm` matrix.");
      const float* v = op.values;
      m = concat_pdf_cm(Matrix{v[0], v[1], v[2], v[3], v[4], v[5]}, m);
      break;
    }
    // Returns directly, since the operators inside the form have each gone through within_bound
    // already.
    case Opcode::Do: return draw_form(op, stream);
    case Opcode::BT: stream.text = 1; break;
    case Opcode::ET: break;
  }
  return within_bound();
}

// The totals are compared after an operator has run, so they can pass a limit by the few points
// one operator makes, such as 16 for a curve. Unlike the operation budget, which keeps what was
// drawn, passing either limit refuses the whole page.
Interpreter::Step Interpreter::within_bound() {
  const auto refuse = [&](std::uint64_t limit, const char* what) {
    return fail("This PDF's first page draws more than " + std::to_string(limit) + " " + what +
                ", far more than a file of " + std::to_string(file_bytes_) +
                " bytes can hold, so it was not imported. Flatten the artwork in your design software, or export "
                "SVG or DXF.");
  };
  if (path_.paths_made > bound_.paths) return refuse(bound_.paths, "paths");
  if (path_.points_made > bound_.points) return refuse(bound_.points, "path points");
  return Step::go_on;
}

std::vector<std::string> Interpreter::left_out() const {
  std::vector<std::string> out;
  if (inside_themselves_ > 0) {
    out.push_back(inside_themselves_ == 1
                      ? "A form drawn inside itself was left out there, with all it holds."
                      : std::to_string(inside_themselves_) +
                            " forms drawn inside themselves were left out there, with all they hold.");
  }
  if (stopped_) {
    out.push_back("The first page asks for more than " + std::to_string(bound_.operations) +
                  " operations, too many for a file of " + std::to_string(file_bytes_) +
                  " bytes; the rest of it was left out.");
  }
  if (too_deep_ > 0) {
    const std::string depth = std::to_string(kMaxFormDepth);
    out.push_back(too_deep_ == 1 ? "A form nested more than " + depth + " levels deep was left out, with all it holds."
                                 : std::to_string(too_deep_) + " forms nested more than " + depth +
                                       " levels deep were left out, with all they hold.");
  }
  return out;
}

Interpreter::Step Interpreter::draw_form(const OperatorView& op, const Stream& stream) {
  // A `Do` that cannot be followed is skipped without an error: no resources, no name, no such
  // entry, or an entry that is not a form, such as a picture.
  if (stream.resources == nullptr || op.name == nullptr) return Step::go_on;
  auto xobjects = xobjects_.find(stream.resources);
  // A failed lookup is stored as null, so a missing or damaged dictionary is also looked up only
  // once.
  if (xobjects == xobjects_.end()) {
    xobjects = xobjects_
                   .emplace(stream.resources, resolve_dict(pdf_, quarn_pdf_dict_get(pdf_, stream.resources, "XObject")))
                   .first;
  }
  if (xobjects->second == nullptr) return Step::go_on;
  const void* entry = quarn_pdf_dict_get(pdf_, xobjects->second, op.name);
  if (entry == nullptr) return Step::go_on;
  auto named = named_.find(entry);
  if (named == named_.end()) {
    NamedForm found;
    const void* form = resolve_stream(pdf_, entry);
    if (form != nullptr && name_is(pdf_, quarn_pdf_dict_get(pdf_, form, "Subtype"), "Form")) {
      // The object behind the reference is the form's identity. Two names or two dictionaries that
      // lead to the same form then share one entry in forms_ and are recognised as the same form
      // in drawing_.
      found = NamedForm{form, quarn_pdf_resolve(pdf_, form)};
    }
    named = named_.emplace(entry, found).first;
  }
  const void* key = named->second.object;
  if (key == nullptr) return Step::go_on;
  // The whole chain is searched, not just the innermost form, so A drawing B drawing A is caught
  // as well. This comes before the depth test, so such a form is reported as drawn inside itself
  // and not as nested too deep.
  if (std::find(drawing_.begin(), drawing_.end(), key) != drawing_.end()) {
    ++inside_themselves_;
    return Step::go_on;
  }
  // The page has depth 0 and its forms depth 1, so kMaxFormDepth nested forms are drawn and the
  // next one is left out. This also limits how deep draw_form and step call each other.
  if (stream.depth + 1 > kMaxFormDepth) {
    ++too_deep_;
    return Step::go_on;
  }

  auto found = forms_.find(key);
  if (found == forms_.end()) {
    const void* form_stream = named->second.stream;
    Form form;
    // Only the form's own resources are cached. The fallback to the drawing stream's resources is
    // chosen at each drawing, as one form may be drawn from streams with different resources.
    form.resources = resolve_dict(pdf_, quarn_pdf_dict_get(pdf_, form_stream, "Resources"));
    form.matrix = matrix_from_object(pdf_, quarn_pdf_dict_get(pdf_, form_stream, "Matrix")).value_or(Matrix{});
    AdapterBuffer bytes;
    int read = quarn_pdf_stream_bytes(pdf_, form_stream, 1, kMaxContentBytes, &bytes.data, &bytes.size);
    if (read == 1) return fail("Failed to read page content: a form's content is larger than 256 MiB");
    // When decoding fails, the bytes are tried as stored. If they cannot be read or are not
    // operators, the body stays empty and the form is cached as drawing nothing, so later uses do
    // not try again.
    if (read != 0) read = quarn_pdf_stream_bytes(pdf_, form_stream, 0, kMaxContentBytes, &bytes.data, &bytes.size);
    if (read == 0) {
      core_types::Result<Operations> operations = read_operations(pdf_, bytes.view());
      if (operations.ok()) form.body = std::make_shared<const Operations>(std::move(*operations));
    }
    found = forms_.emplace(key, std::move(form)).first;
  }
  // Drawing the body may add other forms to forms_. A std::map does not move its entries when it
  // grows, so this reference stays valid.
  const Form& form = found->second;
  if (!form.body) return Step::go_on;
  const std::shared_ptr<const Operations> body = form.body;
  // The form's matrix applies first, then the matrix in force at the `Do`. The inner stream gets
  // its own copy, so a `cm` inside the form does not move what the caller draws next.
  Stream inner{concat_pdf_cm(form.matrix, stream.m), stream.depth + 1,
               form.resources != nullptr ? form.resources : stream.resources};
  drawing_.push_back(key);
  Step next = Step::go_on;
  // A stop or a failure ends this loop and is returned, so it passes through each enclosing form
  // up to the page. The form leaves drawing_ whichever way the loop ends, which lets it be drawn
  // again side by side.
  for (std::size_t i = 0; i < body->ops.size() && next == Step::go_on; ++i) {
    next = step(body->view(body->ops[i]), inner);
  }
  drawing_.pop_back();
  return next;
}

// The page's resources: its own, else the nearest of at most 31 ancestors'.
const void* page_resources(quarn_pdf* pdf, const void* page) {
  const void* node = page;
  // The fixed number of levels also ends the walk when a chain of Parent entries leads back to
  // itself. An entry that is not a dictionary counts as absent, and the search goes on upwards.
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

// The page is drawn as it is read. Its shapes are made and stored only when
// the whole page was read, so a route that fails leaves neither shapes nor
// undo steps; a page that cannot be read as operators fails whatever was
// drawn before the unreadable part, and takes no group number.
core_types::Result<std::size_t> import_vectors_of_document(Project& project, std::string_view bytes,
                                                           const std::string& name, Placement* placed,
                                                           std::vector<std::string>* left_out) {
  // The order of the locals matters: they are destroyed in reverse, so the reader closes its lexer
  // before the content buffer is freed, and both go before the document closes.
  core_types::Result<PdfDocument> document = PdfDocument::open(bytes);
  if (!document.ok()) return document.error();
  quarn_pdf* pdf = document->handle();
  const void* page = quarn_pdf_page_count(pdf) > 0 ? quarn_pdf_page(pdf, 0) : nullptr;
  if (page == nullptr) return make_error("PDF has no pages.");
  // The lower limit keeps the scale from vanishing when the file gives a tiny UserUnit.
  const float scale = std::max(page_user_unit(pdf, page), 1e-9f) * points_to_project_units(project);
  AdapterBuffer content;
  core_types::Status read = read_page_content(pdf, page, content);
  if (!read.ok()) return read.error();
  Interpreter interpreter(pdf, scale, bytes.size());
  Interpreter::Stream stream{Matrix{}, 0, page_resources(pdf, page)};
  OperatorReader reader(pdf, content.view());
  // After the interpreter stops or fails, the rest is still read: a page
  // that cannot be read fails as such.
  Interpreter::Step last = Interpreter::Step::go_on;
  for (;;) {
    core_types::Result<std::span<const quarn_pdf_operator>> run = reader.next();
    if (!run.ok()) return make_error("PDF content parse error: " + run.message());
    if (run->empty()) break;
    for (std::size_t i = 0; i < run->size() && last == Interpreter::Step::go_on; ++i) {
      const quarn_pdf_operator& op = (*run)[i];
      // Keywords without an opcode are not passed on, so they do not spend the operation budget.
      if (const std::optional<Opcode> code = opcode_of(op)) last = interpreter.step(view_of(*code, op), stream);
    }
  }
  // Taken before the failure is looked at, so a page the interpreter refuses, or one without
  // paths, uses up a number too.
  const std::uint32_t group = project.drawing().take_vector_group_id();
  if (last == Interpreter::Step::fail) return make_error(interpreter.error());
  // A path that was built but never painted when the operators ended, or when the budget stopped
  // the drawing, is taken as if it had been painted.
  interpreter.paint();
  ImportBatch batch(project, name, group);
  const std::size_t added = interpreter.add_painted_to(batch);
  const std::vector<std::string> sentences = interpreter.left_out();
  if (added == 0) {
    // What was left out may be why nothing was found.
    std::string message(kNoVectorPaths);
    for (const std::string& sentence : sentences) message += "\n" + sentence;
    return make_error(std::move(message));
  }
  // Placement is settled on the batch while it is still outside the project. Without a `placed`
  // output the shapes keep the page's own coordinates, scaled to project units.
  if (placed != nullptr) *placed = place_import_batch_at_real_size(project, batch);
  batch.append_to(project);
  if (left_out != nullptr) left_out->insert(left_out->end(), sentences.begin(), sentences.end());
  return added;
}

}  // namespace pdf_import_detail

// Each limit has a floor, so that small files with heavy artwork still pass, and above it grows
// with the file's size. For operations the cap is applied last, so it holds however large the file
// is. The vector route uses all three limits, the page trace only the operations.
DrawingBound pdf_drawing_bound(std::uint64_t file_bytes) {
  // No file held in memory is large enough for the products to wrap.
  return DrawingBound{
      std::max(kPdfPathsForAnyFile, file_bytes / kPdfFileBytesPerPath),
      std::max(kPdfPointsForAnyFile, file_bytes * kPdfPointsPerFileByte),
      std::min(kMaxInterpretedOperations, std::max(kPdfOperationsForAnyFile, file_bytes * kPdfOperationsPerFileByte))};
}

core_types::Result<std::size_t> import_pdf_vector_bytes(Project& project, std::string_view bytes,
                                                        const std::string& name, Placement* placed,
                                                        std::vector<std::string>* left_out) {
  return import_vectors_of_document(project, bytes, name, placed, left_out);
}

// The shapes are named after the file. Both outputs may be null when the caller has no use for
// them.
core_types::Result<std::size_t> import_pdf_vectors_into_project(Project& project, const std::filesystem::path& path,
                                                                Placement* placed, std::vector<std::string>* left_out) {
  core_types::Result<std::string> bytes = load_pdf_compatible_bytes(path);
  if (!bytes.ok()) return bytes.error();
  return import_pdf_vector_bytes(project, *bytes, import_name_for(path.string(), "Imported PDF"), placed, left_out);
}

// Reads the page's own joined content streams and nothing else: a form drawn by the page counts as
// the tokens of its `Do`, without what the form holds.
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

// A filter may be one name or an array of names, which are kept in their order. Array items of
// other kinds are left out, and a missing filter gives an empty list, which decode_raw_samples
// reads as unfiltered samples.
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
  // Input shorter than the signature compares unequal, because substr is cut at the end.
  // Signatures with a zero byte need their length written out: without it, `II*\0` would shrink to
  // three bytes and `MM\0*` to two.
  const auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts(std::string_view("\xFF\xD8\xFF", 3))) return ImageFormat::Jpeg;
  if (starts(std::string_view("\x89PNG\r\n\x1a\n", 8))) return ImageFormat::Png;
  if (starts("GIF87a") || starts("GIF89a")) return ImageFormat::Gif;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ImageFormat::Tiff;
  // The size test must come first, since substr throws when its start lies past the end. Bytes 4
  // to 7 hold the length of the RIFF data and are not compared.
  if (b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP") return ImageFormat::Webp;
  if (starts("BM")) return ImageFormat::Bmp;
  return std::nullopt;
}

// Some filters, DCTDecode above all, leave the stored stream as a complete picture file. The
// format is judged from the stored bytes and not from the filter's name, so a mislabelled stream
// can still be decoded.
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
  // A missing or non-integer BitsPerComponent is let through as 8 bits; only an integer other than
  // 8 is refused.
  if (quarn_pdf_kind(pdf, bits) == QUARN_PDF_INT && quarn_pdf_int(pdf, bits) != 8) return std::nullopt;
  for (const std::string& filter : filters) {
    if (filter != "FlateDecode") return std::nullopt;
  }
  const void* space = quarn_pdf_dict_get(pdf, stream, "ColorSpace");
  std::uint32_t channels = 0;
  if (name_is(pdf, space, "DeviceRGB")) channels = 3;
  else if (name_is(pdf, space, "DeviceGray")) channels = 1;
  else return std::nullopt;
  // One byte per channel with no padding between rows: 100 × 50 pixels in RGB need 15,000 bytes.
  // The caller has already limited width × height to kMaxImagePixels.
  const std::size_t needed = std::size_t{width} * height * channels;
  AdapterBuffer samples;
  const int read = quarn_pdf_stream_bytes(pdf, stream, 1, needed, &samples.data, &samples.size);
  // More bytes than needed are allowed; only the first are used.
  if (read == 1) {
    AdapterBuffer more;
    // The first read allows only the bytes needed, so an ordinary picture is never unpacked beyond
    // its size. Only when there is more does this second read run, up to the larger limit. After
    // the swap, the buffer held before is freed by `more`.
    if (quarn_pdf_stream_bytes(pdf, stream, 1, kMaxContentBytes, &more.data, &more.size) != 0) return std::nullopt;
    std::swap(samples.data, more.data);
    std::swap(samples.size, more.size);
  } else if (read != 0) {
    return std::nullopt;
  }
  // A stream that ends early is refused, since the copy below takes exactly `needed` bytes from
  // the buffer.
  if (samples.size < needed) return std::nullopt;
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.samples.assign(samples.data, samples.data + needed);
  return image;
}

}  // namespace pdf_import_detail

// Three outcomes must be told apart: an error when the document does not open, an empty optional
// when no picture could be decoded, and otherwise the picture with the largest area.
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
    // Both sides were limited above before being multiplied, so a huge Width or Height in the file
    // does not enter the product.
    const std::int64_t area = std::int64_t{width} * height;
    if (area > std::int64_t{kMaxImagePixels}) continue;
    // Smaller pictures are skipped before any decoding. Among equal areas the one with the lowest
    // object number stays.
    if (best && area <= best_area) continue;
    const std::vector<std::string> filters = parse_filter_names(pdf, quarn_pdf_dict_get(pdf, object, "Filter"));
    std::optional<DecodedImage> image;
    // JPEG data goes straight to the stored-bytes route. Others are tried as raw samples first and
    // fall back to the stored bytes when that gives nothing.
    if (std::find(filters.begin(), filters.end(), "DCTDecode") == filters.end()) {
      image = decode_raw_samples(pdf, object, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                 filters);
    }
    if (!image) image = decode_stored_image(pdf, object);
    if (!image) continue;
    // The record is raised only after a successful decode, so a large picture that cannot be
    // decoded does not shut out a smaller one that can.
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
  // Tested before the file is read: on any other machine the route ends here and the project stays
  // untouched.
  if (project.machine_type != core_types::machine::MachineType::LaserCutter) {
    return make_error(std::string(kEmbeddedNotSupported));
  }
  core_types::Result<std::optional<DecodedImage>> found = decode_largest_pdf_embedded_image(path);
  if (!found.ok()) return found.error();
  // An empty optional means the file opened but held no usable picture; only then is the file
  // examined again for the hint.
  if (!*found) return make_error(append_ai_pdf_hint_if_applicable(path, std::string(kNoEmbeddedImage)));
  return insert_laser_fill_toolpath_from_luma8(project, store, luma8_on_white(**found), scale);
}

// --- the page trace ----------------------------------------------------------------

core_types::Result<std::pair<float, float>> mediabox_wh_pt(const PdfDocument& document, const void* page) {
  quarn_pdf* pdf = document.handle();
  const void* box = quarn_pdf_dict_get(pdf, page, "MediaBox");
  // CropBox is used only when MediaBox is absent, not when it is malformed. The error messages
  // below say MediaBox in either case.
  if (box == nullptr) box = quarn_pdf_dict_get(pdf, page, "CropBox");
  if (box == nullptr) return make_error("PDF page has no MediaBox/CropBox.");
  // References are handled apart so that one leading nowhere is reported with the library's
  // reason, and not as a value of the wrong type.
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
  // The box may name any two opposite corners, so differences are taken without sign: [0 792 612
  // 0] gives 612 × 792 points. Entries after the fourth are ignored.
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
  // The page may draw no more than the vector route may interpret.
  const std::uint64_t max_drawing = pdf_drawing_bound(bytes.size()).operations;
  if (quarn_pdf_render_page_gray(pdf, 0, kTracedPageSide, max_drawing, &rendered.data, &width, &height) != 0) {
    return make_error(std::string("Failed to render the PDF page: ") + quarn_pdf_error(pdf));
  }
  // The renderer reports only width and height; with one grey byte per pixel, their product is the
  // buffer's size. The product is taken in size_t, not in int.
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
                                                                 Placement& placed,
                                                                 std::vector<std::string>& left_out) {
  // Both outputs are references here, so the placement is always worked out and the sentences are
  // always collected.
  return import_pdf_vectors_into_project(project, path, &placed, &left_out);
}

std::string MupdfPdfImporter::vector_error_hint(const std::filesystem::path& path, std::string error) {
  return append_ai_pdf_hint_if_applicable(path, std::move(error));
}

core_types::Result<std::string> MupdfPdfImporter::import_embedded_image(Project& project,
                                                                        toolpath_sync::ToolpathStore& store,
                                                                        const std::filesystem::path& path) {
  // The scale is fixed at 1 on this route; other callers of the function may choose their own.
  return import_pdf_or_ai_as_raster_fill_toolpath(project, store, path, 1.0f);
}

core_types::Result<std::size_t> MupdfPdfImporter::trace_first_page(Project& project, const std::filesystem::path& path,
                                                                   const std::string& base_name) {
  return append_traced_vectors_from_pdf_page1(project, path, base_name);
}

}  // namespace app::importers::pdf

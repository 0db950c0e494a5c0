#include "core/gcode/saving/posted_bodies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/gcode/saving/export_posting.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/saving/program_text.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"
#include "core/gcode/text/post_processor_types.hpp"
#include "core_types/shared_text.hpp"

namespace core::gcode::format_toolpaths_for_saving {
namespace posted_bodies_tests {

namespace types = post_processor::types;
using testing::builtin_named;

// What plunged_and_posted reads, as one value a row can change.
struct Input {
  std::string body = "G0 Z5\nG0 X1 Y1\nG1 Z-1 F100\nG2 X3 Y1 I1 J0\nM0\nT2\nG1 X2.5\n";
  bool plunge = true;
  std::uint64_t decimals = 3;
  float height = 2.0f;
  types::PostProcessor post = builtin_named("GRBL 1.1");
  bool inch = false;
  std::optional<bool> numbered = false;
  std::optional<ChangeMessage> change;

  PlungedAndPosted made() const {
    return plunged_and_posted(body, plunge, decimals, height, post, inch, numbered, change ? &*change : nullptr);
  }
  std::shared_ptr<const PlungedAndPosted> from(PostedBodyCache& cache) const {
    return cache.posted(body, plunge, decimals, height, post, inch, numbered, change ? &*change : nullptr);
  }
};

bool same(const PlungedAndPosted& a, const PlungedAndPosted& b) {
  if (a.plunged != b.plunged || a.posted != b.posted || a.compacted.has_value() != b.compacted.has_value()) {
    return false;
  }
  if (!a.compacted) return true;
  return a.compacted->head_size == b.compacted->head_size && a.compacted->tail == b.compacted->tail &&
         a.compacted->tail_places == b.compacted->tail_places && a.compacted->lines == b.compacted->lines;
}

// Every row changes one thing the posting reads, in a way that changes what
// it gives; a store that left it out of its key would hand back the first
// input's result.
// One change of everything the posting reads, a row each.
struct Row {
  const char* what;
  std::function<void(Input&)> change;
};
std::vector<Row> input_changes() {
  return {
      {"another body", [](Input& in) { in.body += "G1 X4\n"; }},
      {"no plunge height", [](Input& in) { in.plunge = false; }},
      {"more decimals", [](Input& in) { in.decimals = 4; }},
      {"another plunge height", [](Input& in) { in.height = 2.5f; }},
      {"another rapid command", [](Input& in) { in.post.commands.rapid = "G00"; }},
      {"arcs as lines", [](Input& in) { in.post.capabilities.arcs = false; }},
      {"inch", [](Input& in) { in.inch = true; }},
      {"not compacted", [](Input& in) { in.numbered.reset(); }},
      {"numbered", [](Input& in) { in.numbered = true; }},
      {"a change message", [](Input& in) { in.change = ChangeMessage{"(Change to the V-bit)", "M0", "T2"}; }},
  };
}

TEST(PostedBodyCache, EveryInputTheRewriteReadsKeepsResultsApart) {
  const Input base;
  for (const Row& row : input_changes()) {
    SCOPED_TRACE(row.what);
    Input changed = base;
    row.change(changed);
    const PlungedAndPosted expected = changed.made();
    ASSERT_FALSE(same(expected, base.made())) << "the row changes nothing the posting gives";
    PostedBodyCache cache;
    ASSERT_TRUE(same(*base.from(cache), base.made()));
    EXPECT_TRUE(same(*changed.from(cache), expected));
    EXPECT_EQ(cache.size(), 2u);
    // Both stay kept, each with its own result.
    EXPECT_TRUE(same(*base.from(cache), base.made()));
    EXPECT_EQ(cache.size(), 2u);
  }
}

// A stored text with a comment, and the body it gives.
struct Stored {
  core_types::SharedText text;
  Input in;
  explicit Stored(const Input& base) : text("(Profile 1)\n" + base.body), in(base) {
    in.body = strip_gcode_comments(text.view());
  }
  std::shared_ptr<const PlungedAndPosted> from(PostedBodyCache& cache) const {
    return cache.posted(in.body, in.plunge, in.decimals, in.height, in.post, in.inch, in.numbered,
                        in.change ? &*in.change : nullptr, &text);
  }
  PostedBodyCache::StoredFound found(PostedBodyCache& cache, const Input& asked,
                                     const core_types::SharedText* other = nullptr) const {
    return cache.find_stored(other ? *other : text, asked.plunge, asked.decimals, asked.height, asked.post,
                             asked.inch, asked.numbered, asked.change ? &*asked.change : nullptr);
  }
};

// The stored text is known by its buffer: the same settings find the result
// and the body it was made from; any other setting, or an equal text in
// another buffer, finds nothing.
TEST(PostedBodyCache, AStoredTextIsFoundByItsBufferAndTheSameSettings) {
  const Stored stored{Input{}};
  ASSERT_NE(stored.in.body, stored.text.view());
  PostedBodyCache cache;
  ASSERT_FALSE(stored.found(cache, stored.in).result);
  (void)stored.from(cache);
  const PostedBodyCache::StoredFound hit = stored.found(cache, stored.in);
  ASSERT_TRUE(hit.result);
  EXPECT_TRUE(same(*hit.result, stored.in.made()));
  ASSERT_TRUE(hit.body);
  EXPECT_EQ(*hit.body, stored.in.body);

  const core_types::SharedText equal{std::string(stored.text.view())};
  EXPECT_FALSE(stored.found(cache, stored.in, &equal).result);
  for (const Row& row : input_changes()) {
    SCOPED_TRACE(row.what);
    Input changed = stored.in;
    row.change(changed);
    if (changed.body != stored.in.body) continue;  // the buffer stands for the body
    EXPECT_FALSE(stored.found(cache, changed).result);
  }

  // A body found by its text learns the buffer it was asked with.
  EXPECT_TRUE(cache.find(stored.in.body, stored.in.plunge, stored.in.decimals, stored.in.height, stored.in.post,
                         stored.in.inch, stored.in.numbered, nullptr, &equal));
  EXPECT_TRUE(stored.found(cache, stored.in, &equal).result);
  EXPECT_EQ(cache.size(), 1u);
}

// The stored text an entry keeps alive counts towards its bytes, and goes
// with the entry: once dropped, its buffer finds nothing.
TEST(PostedBodyCache, AStoredTextCountsAndGoesWithItsEntry) {
  const Stored a{Input{}};
  Input other;
  other.body += "G1 X5\n";
  const Stored b{other};

  PostedBodyCache probe;
  (void)a.in.from(probe);
  const std::size_t without = probe.bytes();
  (void)a.from(probe);
  EXPECT_EQ(probe.bytes(), without + a.text.size());

  PostedBodyCache one(1);
  (void)a.from(one);
  (void)b.from(one);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_FALSE(a.found(one, a.in).result);
  EXPECT_TRUE(b.found(one, b.in).result);
  PostedBodyCache only_b;
  (void)b.from(only_b);
  EXPECT_EQ(one.bytes(), only_b.bytes()) << "the dropped entry's text still counts";

  // Room for the result but not for the text too: the result is kept, the
  // text is not.
  PostedBodyCache tight(PostedBodyCache::kEntries, without + a.text.size() - 1);
  (void)a.from(tight);
  EXPECT_EQ(tight.size(), 1u);
  EXPECT_EQ(tight.bytes(), without);
  EXPECT_FALSE(a.found(tight, a.in).result);

  // A new entry whose text leaves no room for an older entry makes the older
  // one go, its own bytes counted with the text's.
  PostedBodyCache b_probe;
  (void)b.in.from(b_probe);
  const std::size_t b_without = b_probe.bytes();
  const std::size_t limit = without + b_without + b.text.size() - 1;
  PostedBodyCache full(PostedBodyCache::kEntries, limit);
  (void)a.in.from(full);
  (void)b.from(full);
  EXPECT_LE(full.bytes(), limit);
  EXPECT_EQ(full.size(), 1u);
  EXPECT_TRUE(b.found(full, b.in).result);

  one.clear();
  EXPECT_FALSE(b.found(one, b.in).result);
}

// Threads asking at once for one body under different settings each get
// their own text, and those asking for the same input get the text a lone
// posting gives, whether the store keeps results or keeps none (then only
// a posting under way can be shared). The body is long so that the
// postings overlap.
TEST(PostedBodyCache, PostingsAskedForAtOnceGiveEachInputItsOwnText) {
  Input base;
  for (int k = 0; k < 400; ++k) base.body += "G1 X" + std::to_string(k) + " Y1 F900\nM0\nT2\n";
  std::vector<Input> inputs = {base};
  for (const Row& row : input_changes()) {
    inputs.push_back(base);
    row.change(inputs.back());
  }
  std::vector<PlungedAndPosted> expected;
  for (const Input& in : inputs) expected.push_back(in.made());

  constexpr std::size_t kEach = 3;
  for (const std::size_t entries : {std::size_t{0}, PostedBodyCache::kEntries}) {
    SCOPED_TRACE(entries == 0 ? "a store that keeps nothing" : "a store that keeps results");
    for (int round = 0; round < 4; ++round) {
      PostedBodyCache cache(entries);
      std::vector<std::shared_ptr<const PlungedAndPosted>> got(inputs.size() * kEach);
      std::latch start(static_cast<std::ptrdiff_t>(got.size()));
      {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < got.size(); ++i) {
          threads.emplace_back([&, i] {
            start.arrive_and_wait();
            got[i] = inputs[i % inputs.size()].from(cache);
          });
        }
      }
      for (std::size_t i = 0; i < got.size(); ++i) {
        const std::size_t k = i % inputs.size();
        SCOPED_TRACE(k == 0 ? "the base input" : input_changes()[k - 1].what);
        ASSERT_TRUE(got[i]);
        EXPECT_TRUE(same(*got[i], expected[k]));
      }
    }
  }
}

TEST(PostedBodyCache, ChangeMessagesDifferingInAnyPartAreApart) {
  const ChangeMessage changes[] = {{"(Change to the V-bit)", "M0", "T2"},
                                   {"(Change to the V-bit 2)", "M0", "T2"},
                                   {"(Change to the V-bit)", "M1", "T2"},
                                   {"(Change to the V-bit)", "M0", "T3"}};
  Input in;
  in.body = "G0 Z5\nM0\nT2\nM1\nT2\nM0\nT3\nG1 X1\n";
  PostedBodyCache cache;
  for (const ChangeMessage& change : changes) {
    in.change = change;
    (void)in.from(cache);
  }
  EXPECT_EQ(cache.size(), std::size(changes));
  for (const ChangeMessage& change : changes) {
    SCOPED_TRACE(change.message + " " + change.stop + " " + change.t_word);
    in.change = change;
    EXPECT_TRUE(same(*in.from(cache), in.made()));
  }
}

TEST(PostedBodyCache, HeightsAreToldApartByTheirBits) {
  PostedBodyCache cache;
  Input in;
  for (const float height : {0.0f, -0.0f, std::nanf(""), 2.0f}) {
    in.height = height;
    EXPECT_TRUE(same(*in.from(cache), in.made())) << height;
  }
  EXPECT_EQ(cache.size(), 4u);
  in.height = std::nanf("");
  (void)in.from(cache);
  EXPECT_EQ(cache.size(), 4u) << "the same NaN is found again";
}

TEST(PostedBodyCache, BodiesOfOneHashAreComparedInFull) {
  PostedBodyCache cache(PostedBodyCache::kEntries, PostedBodyCache::kBytes, [](std::string_view) -> std::uint64_t {
    return 7;
  });
  Input a;
  Input b;
  b.body = "G0 Z5\nG1 X9 Y9 F100\nG1 Z-2\n";
  ASSERT_TRUE(same(*a.from(cache), a.made()));
  EXPECT_TRUE(same(*b.from(cache), b.made()));
  EXPECT_TRUE(same(*a.from(cache), a.made()));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find(b.body, b.plunge, b.decimals, b.height, b.post, b.inch, b.numbered, nullptr)->posted,
            b.made().posted);
}

TEST(PostedBodyCache, TheLeastRecentlyUsedGoesWhenFull) {
  PostedBodyCache cache(2);
  Input a, b, c;
  b.body += "G1 X5\n";
  c.body += "G1 X6\n";
  const auto found = [&](const Input& in) {
    return cache.find(in.body, in.plunge, in.decimals, in.height, in.post, in.inch, in.numbered, nullptr) != nullptr;
  };
  (void)a.from(cache);
  (void)b.from(cache);
  EXPECT_TRUE(found(a));  // a is now used after b
  (void)c.from(cache);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_TRUE(found(a));
  EXPECT_FALSE(found(b));
  EXPECT_TRUE(found(c));
}

TEST(PostedBodyCache, BytesAreBoundedAndTooLargeAResultIsNotKept) {
  Input a, b;
  b.body += "G1 X5\n";
  PostedBodyCache probe;
  (void)a.from(probe);
  const std::size_t one = probe.bytes();
  ASSERT_GT(one, a.body.size());

  PostedBodyCache cache(PostedBodyCache::kEntries, one + one / 2);
  (void)a.from(cache);
  EXPECT_TRUE(same(*b.from(cache), b.made()));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_LE(cache.bytes(), one + one / 2);

  PostedBodyCache small(PostedBodyCache::kEntries, one - 1);
  EXPECT_TRUE(same(*a.from(small), a.made()));
  EXPECT_EQ(small.size(), 0u);
  EXPECT_EQ(small.bytes(), 0u);

  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
}

// A profile toolpath of the first shape carrying `body` as its stored text.
project_store::Toolpath milling_toolpath(std::string name, float diameter, std::uint32_t number,
                                         std::string body) {
  project_store::Toolpath t;
  t.name = std::move(name);
  project_store::CncParams cnc;
  cnc.profile_type = "Outside";
  cnc.finish_depth = -2.0f;
  cnc.tool.name = std::to_string(diameter) + " mm end mill";
  cnc.tool.diameter = diameter;
  cnc.tool.feed_rate = 1000.0f;
  cnc.tool.plunge_rate = 300.0f;
  cnc.tool.step_down = 1.0f;
  cnc.tool.spindle_speed = 18000.0f;
  cnc.tool.tool_number = number;
  t.params = cnc;
  t.shape_indices = {0};
  t.gcode = core_types::SharedText(std::move(body));
  return t;
}

// A GRBL 1.1 job named `name` over `shapes`, plunging fast to 2 mm, safe
// height 5 mm.
ExportJob grbl_job(std::span<const drawing::Shape> shapes, std::string name) {
  ExportJob job;
  job.shapes = shapes;
  job.post = &builtin_named("GRBL 1.1");
  job.job_name = std::move(name);
  job.safe_z = 5.0f;
  job.use_plunge_height = true;
  job.plunge_height = 2.0f;
  return job;
}

// A save repeated as it was takes every body from the store on the calling
// thread; the program, the issues and the warnings are those of the first
// save, and the tool changes between the bodies are still written.
TEST(PostedBodyCache, ARepeatedSaveSaysWhatTheFirstSaid) {
  std::vector<drawing::Shape> shapes = {drawing::Shape("a", 0, drawing::Circle{10, 10, 5}),
                                        drawing::Shape("b", 0, drawing::Circle{30, 10, 5})};
  const auto toolpath = milling_toolpath;
  const std::vector<project_store::Toolpath> toolpaths = {
      toolpath("First", 6.0f, 1, "G0 Z5\nG0 X1 Y1\nG1 Z-1 F300\nG1 X5 Y1 F1000\n"),
      toolpath("Warned", 3.0f, 2, "(Warning: part of the shape is too narrow)\nG0 Z5\nG0 X20 Y1\nG1 Z-1 F300\n"),
      toolpath("Only a comment", 3.0f, 2, "(nothing here)\n"),
  };
  const ExportJob job = grbl_job(shapes, "Repeat");

  posted_body_cache().clear();
  const GcodeExportResult first = export_multiple_toolpaths(toolpaths, job);
  const std::size_t kept = posted_body_cache().size();
  ASSERT_GT(kept, 0u);
  const GcodeExportResult again = export_multiple_toolpaths(toolpaths, job);
  EXPECT_EQ(posted_body_cache().size(), kept);
  EXPECT_EQ(again.gcode, first.gcode);
  EXPECT_EQ(again.issues, first.issues);
  EXPECT_EQ(again.warnings, first.warnings);
  EXPECT_FALSE(first.issues.empty());
  EXPECT_FALSE(first.warnings.empty());
  EXPECT_NE(first.gcode.find("T2"), std::string::npos);
  posted_body_cache().clear();
}

// Toolpaths of one save sharing one stored text (copies of a toolpath),
// with other toolpaths and other tools between them, are saved as the same
// toolpaths each with a text of its own, on a first save and on a repeated
// one: each takes the body of its own text, whichever of them posts it.
TEST(PostedBodyCache, ToolpathsSharingAStoredTextSaveAsIfEachHadItsOwn) {
  std::vector<drawing::Shape> shapes = {drawing::Shape("a", 0, drawing::Circle{10, 10, 5})};
  const std::vector<project_store::Toolpath> kinds = {
      milling_toolpath("A", 6.0f, 1, "(A)\nG0 Z5\nG0 X1 Y1\nG1 Z-1 F300\nG1 X5 Y1 F1000\n"),
      milling_toolpath("B", 3.0f, 2, "(B)\nG0 Z5\nG0 X2 Y2\nG1 Z-2 F300\nG1 X6 Y2 F800\n"),
      milling_toolpath("C", 6.0f, 1, "(C)\nG0 Z5\nG0 X3 Y3\nG1 Z-1.5 F300\nG2 X7 Y3 I2 J0 F900\n"),
  };
  // Copies share their stored text's buffer; the tool of a copy may differ.
  std::vector<project_store::Toolpath> shared;
  for (const std::size_t k : {0, 1, 0, 2, 1, 0, 2, 2}) {
    shared.push_back(kinds[k]);
    shared.back().name += " #" + std::to_string(shared.size());
  }
  std::get<project_store::CncParams>(shared[5].params).tool.tool_number = 3;
  std::vector<project_store::Toolpath> own = shared;
  for (project_store::Toolpath& t : own) t.gcode = core_types::SharedText(std::string(t.gcode.view()));
  ASSERT_FALSE(own[0].gcode.shares_buffer_with(own[2].gcode));
  ASSERT_TRUE(shared[0].gcode.shares_buffer_with(shared[2].gcode));

  const ExportJob job = grbl_job(shapes, "Shared");

  posted_body_cache().clear();
  const GcodeExportResult expected = export_multiple_toolpaths(own, job);
  ASSERT_FALSE(expected.gcode.empty());
  ASSERT_TRUE(expected.issues.empty()) << expected.issues.front();
  for (const char* save : {"first save", "repeated save"}) {
    SCOPED_TRACE(save);
    if (std::string_view(save) == "first save") posted_body_cache().clear();
    const GcodeExportResult got = export_multiple_toolpaths(shared, job);
    EXPECT_EQ(got.gcode, expected.gcode);
    EXPECT_EQ(got.warnings, expected.warnings);
  }
  EXPECT_EQ(posted_body_cache().size(), kinds.size());
  posted_body_cache().clear();
}

}  // namespace posted_bodies_tests
}  // namespace core::gcode::format_toolpaths_for_saving

/*
 * Checks how names tie the passes of one job together: building the member names, reading a name
 * back into base and pass number, picking the next numbered name, placing a pair in the store and
 * warning about a wrong cut order. Most tests walk a table of cases and attach the name or a short
 * description to a failure. Where a store is needed, store_of builds it from a bare list of names,
 * and names_of reads the order back, because position in the map is the cut order.
 */
#include "app/model/toolpath_model/toolpath_pairs.hpp"

#include <gtest/gtest.h>

namespace app::toolpath_model {
namespace toolpath_pairs_tests {

using core_types::units::Unit;
using Names = std::vector<std::string>;

// The pass argument counts from 0 while the name counts from 1, and the first pass carries no
// number: pass 0 gives "(clearance)", pass 1 gives "(clearance 2)".
TEST(PairNames, MembersAndClearancePasses) {
  EXPECT_EQ(pocket_pair_names("P"), (NamePair{"P (roughing)", "P (finishing)"}));
  EXPECT_EQ(vcarve_pair_names("V"), (NamePair{"V (clearance)", "V (v-carve)"}));
  EXPECT_EQ(inlay_pair_names("I"), (NamePair{"I (pocket)", "I (plug)"}));
  EXPECT_EQ(vcarve_clearance_name("V", 0), "V (clearance)");
  EXPECT_EQ(vcarve_clearance_name("V", 1), "V (clearance 2)");
  EXPECT_EQ(vcarve_clearance_name("V", 2), "V (clearance 3)");
}

// The number must fit 64 bits: 18446744073709551615 is still read, one more is refused rather than
// wrapped. Only the last suffix is taken, so "A (clearance 4) (clearance 5)" keeps "A (clearance
// 4)" as its base.
TEST(PairNames, NumberedClearance) {
  const struct {
    const char* name;
    // Empty means the name is not a numbered clearance pass at all, which includes the numbers 0
    // and 1.
    std::optional<std::pair<std::string, std::uint64_t>> read;
  } cases[] = {
      {"Carve (clearance 2)", std::pair{std::string("Carve"), 2u}},
      {"Carve (clearance +3)", std::pair{std::string("Carve"), 3u}},
      {"Carve (clearance 007)", std::pair{std::string("Carve"), 7u}},
      {"A (clearance 4) (clearance 5)", std::pair{std::string("A (clearance 4)"), 5u}},
      {"Carve (clearance 18446744073709551615)", std::pair{std::string("Carve"), 18446744073709551615u}},
      {"Carve (clearance 18446744073709551616)", std::nullopt},
      {"Carve (clearance 2x)", std::nullopt},
      {"Carve (clearance )", std::nullopt},
      {"Carve (clearance ++2)", std::nullopt},
      {"Carve (clearance -2)", std::nullopt},
      {"Carve (clearance 1)", std::nullopt},
      {"Carve (clearance 0)", std::nullopt},
      {" (clearance 2)", std::nullopt},
      {"Carve (clearance)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_clearance(c.name), c.read) << c.name;
}

// One suffix is removed per call, so "A (plug) (pocket)" becomes "A (plug)" and not "A".
// "(clearance 1)" stays because numbering starts at 2, and " (roughing)" stays because nothing
// would be left as a base.
TEST(PairNames, BaseOfAName) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {
      {"Pocket 1 (roughing)", "Pocket 1"},
      {"Pocket 1 (finishing)", "Pocket 1"},
      {"V (clearance)", "V"},
      {"V (v-carve)", "V"},
      {"I (pocket)", "I"},
      {"I (plug)", "I"},
      {"Pocket 1 (clearance 2)", "Pocket 1"},
      {"Pocket 1 (clearance 1)", "Pocket 1 (clearance 1)"},
      {"Pocket 1 (clearance 0)", "Pocket 1 (clearance 0)"},
      {" (roughing)", " (roughing)"},
      {"A (clearance 2) (roughing)", "A (clearance 2)"},
      {"A (plug) (pocket)", "A (plug)"},
      {"Plain", "Plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_pocket_role_suffix(c.name), c.base) << c.name;
}

ToolpathMap store_of(const Names& names) {
  ToolpathMap store;
  // Inserting a name that is already present leaves the map unchanged, so a repeated name would
  // keep its first position; the lists here hold each name once.
  for (const std::string& name : names) store.insert({name, Toolpath::new_for_unit(name, Unit::Millimeter)});
  return store;
}

Names names_of(const ToolpathMap& store) {
  Names out;
  for (const auto& [name, toolpath] : store) out.push_back(name);
  return out;
}

// The role suffix is removed before the number is read, so "Pocket 7 (finishing)" counts as 7 and
// the next name is "Pocket 8". Names with other text around the number do not count, nor does
// 4294967296, which is one past the 32-bit range: beside "Pocket 2" the answer is still "Pocket
// 3".
TEST(NumberedNames, NextNumberAfterTheLargest) {
  const struct {
    Names store;
    const char* next;
  } cases[] = {
      {{}, "Pocket 1"},
      {{"Pocket 2", "Pocket 7 (finishing)"}, "Pocket 8"},
      {{"Pocket", "Pockets 4", "Pocket 3 copy"}, "Pocket 1"},
      {{"Pocket 0"}, "Pocket 1"},
      {{"Pocket 007"}, "Pocket 8"},
      {{"Pocket +4"}, "Pocket 5"},
      {{"Pocket 4294967296", "Pocket 2"}, "Pocket 3"},
      {{"Profile 9", "V-carve 3 (clearance 2)"}, "Pocket 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.store));
    EXPECT_EQ(next_numbered_toolpath_name("Pocket", store_of(c.store)), c.next);
  }
  // The kind itself may contain a hyphen, and a numbered clearance suffix is removed like the
  // other roles, leaving 3 as the largest number.
  EXPECT_EQ(next_numbered_toolpath_name("V-carve", store_of({"V-carve 3 (clearance 2)"})), "V-carve 4");
}

// In "saved again around X" the earliest of the pair's names stood at index 1, so both members
// land there side by side and X moves behind them. In the renamed case the position comes from the
// replaced names, which then disappear.
TEST(PairInsertion, PairStandsWhereItsEarliestNameStood) {
  const Toolpath first = Toolpath::new_for_unit("first", Unit::Millimeter);
  const Toolpath second = Toolpath::new_for_unit("second", Unit::Millimeter);
  struct Case {
    const char* what;
    Names before;
    Names replaced;
    Names after;
  };
  const Case cases[] = {
      {"an empty store", {}, {}, {"P (roughing)", "P (finishing)"}},
      {"a new pair goes last", {"A", "B"}, {}, {"A", "B", "P (roughing)", "P (finishing)"}},
      {"saved again around X", {"A", "P (roughing)", "X", "P (finishing)"}, {},
       {"A", "P (roughing)", "P (finishing)", "X"}},
      {"listed in the wrong order", {"P (finishing)", "X", "P (roughing)"}, {},
       {"P (roughing)", "P (finishing)", "X"}},
      {"renamed", {"A", "Old (roughing)", "Old (finishing)", "B"}, {"Old (roughing)", "Old (finishing)"},
       {"A", "P (roughing)", "P (finishing)", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolpathMap store = store_of(c.before);
    insert_pocket_pair(store, c.replaced, "P (roughing)", first, "P (finishing)", second);
    EXPECT_EQ(names_of(store), c.after);
    // The record's own name is "first" while its key is "P (roughing)". Full equality therefore
    // also shows that insertion stores the record as given and does not rewrite its name field.
    EXPECT_EQ(store.at("P (roughing)"), first);
    EXPECT_EQ(store.at("P (finishing)"), second);
  }
}

// The three sentences are spelled out in full because the whole text is compared. A base is
// reported only when both passes of a comparison are present: a lone finishing or V-carve pass
// gives no warning, and neither does "(clearance 3)" without a "(clearance 2)".
TEST(OrderWarning, EachCheckAndTheirJoin) {
  const std::string finishing =
      "A finishing pass is listed before its matching roughing pass (A (finishing) before A (roughing)). "
      "Reorder so each roughing operation runs first.";
  const std::string vcarve =
      "A V-carve pass is listed before its matching clearance pass (V (v-carve) before V (clearance)). "
      "Reorder so each clearance operation runs first.";
  const std::string clearance =
      "A V-carve's clearance passes are out of order (V). Each smaller end mill only clears what the larger one "
      "before it left, so list (clearance) first, then (clearance 2), then (clearance 3), with (v-carve) after "
      "them all.";
  const struct {
    const char* what;
    Names names;
    std::optional<std::string> warning;
  } cases[] = {
      {"finishing first", {"A (finishing)", "A (roughing)"}, finishing},
      {"v-carve first", {"V (v-carve)", "V (clearance)"}, vcarve},
      {"pass 3 before pass 2", {"V (clearance)", "V (clearance 3)", "V (clearance 2)", "V (v-carve)"}, clearance},
      {"pass 2 after the carve", {"V (clearance)", "V (v-carve)", "V (clearance 2)"}, clearance},
      {"named once though two passes are late",
       {"V (clearance 2)", "V (clearance 3)", "V (clearance)", "V (clearance 2) x"},
       clearance},
      {"two checks, one blank between", {"A (finishing)", "V (v-carve)", "A (roughing)", "V (clearance)"},
       finishing + " " + vcarve},
      {"in order", {"A (roughing)", "A (finishing)", "V (clearance)", "V (clearance 2)", "V (v-carve)"},
       std::nullopt},
      {"missing partners and gaps",
       {"A (finishing)", "V (v-carve)", "W (clearance)", "W (clearance 3)", "W (v-carve)"},
       std::nullopt},
      {"empty list", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tied_pocket_pair_order_warning(c.names), c.warning);
  }
  // The overload taking a store must read its names in map order and give the same sentence as the
  // list.
  EXPECT_EQ(tied_pocket_pair_order_warning(store_of({"A (finishing)", "A (roughing)"})), finishing);
}

// The finishing passes come as B, A and the roughing passes as A, B, so the expected B, A shows
// that bases follow the order of their finishing passes.
TEST(OrderWarning, SeveralBasesAreListedInOrder) {
  const Names names = {"B (finishing)", "A (finishing)", "A (roughing)", "B (roughing)"};
  EXPECT_EQ(tied_finishing_before_roughing_bases(names), (Names{"B", "A"}));
  const auto warning = tied_pocket_pair_order_warning(names);
  // Stops the test here when there is no warning, since the next check dereferences it.
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("(B (finishing) before B (roughing); A (finishing) before A (roughing))"),
            std::string::npos);
}

}  // namespace toolpath_pairs_tests
}  // namespace app::toolpath_model

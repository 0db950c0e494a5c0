#include "core_types/number_text.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace core_types::number_text {
namespace number_text_tests {

TEST(NumberText, ZeroIsWrittenWithoutASign) {
  struct Case {
    const char* name;
    double value;
    std::uint64_t decimals;
    std::string text;
  };
  const Case cases[] = {
      {"negative zero", -0.0, 3, "0.000"},
      {"negative zero, no decimals", -0.0, 0, "0"},
      {"tiny negative", -0.0001, 3, "0.000"},
      {"just below half a unit", -0.00049, 3, "0.000"},
      {"half a unit, exactly a tie below zero", -0.5, 0, "0"},
      {"rounds away from zero", -0.0006, 3, "-0.001"},
      {"a tie to even that leaves a digit", -1.5, 0, "-2"},
      {"negative beyond one", -12.3456, 2, "-12.35"},
      {"positive zero", 0.0, 2, "0.00"},
      {"many decimals", -1e-90, 85, "0." + std::string(85, '0')},
      {"largest double without exponent", -1.7976931348623157e308, 0,
       std::string("-")
           + "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
           + "7154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586"
           + "8508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184"
           + "124858368"},
  };
  for (const Case& c : cases) {
    std::string out = "X";
    EXPECT_TRUE(append_fixed(out, c.value, c.decimals)) << c.name;
    EXPECT_EQ(out, "X" + c.text) << c.name;
  }
}

TEST(NumberText, NonFiniteValuesHaveNoText) {
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
    std::string out = "Z";
    EXPECT_FALSE(append_fixed(out, value, 3)) << value;
    EXPECT_EQ(out, "Z") << value;
  }
}

}  // namespace number_text_tests
}  // namespace core_types::number_text

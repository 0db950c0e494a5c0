/*
 * Converts the machine's reach to the project unit, tests coordinates against it and words the
 * refusals. Those start in lower case without a full stop, so as_sentence can turn them into
 * sentences.
 */
#include "core_types/work_limits.hpp"

#include <charconv>
#include <cmath>

#include "core_types/units.hpp"

namespace core_types::work_limits {

double machine_reach(bool inch) {
  // In inches the reach is 100,000 / 25.4, about 3,937.
  return inch ? kMachineReachMm / units::kMillimetresPerInch<double> : kMachineReachMm;
}

bool is_beyond_machine_reach(double coordinate, bool inch) { return std::fabs(coordinate) > machine_reach(inch); }

std::string too_much_work(std::string_view what, std::uint64_t limit, std::string_view counted,
                          std::string_view advice) {
  // A 64-bit limit has at most 20 digits, so the conversion cannot run out of room. It writes no
  // terminating null, hence the append by range.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, limit).ptr;
  std::string out = "this ";
  out += what;
  out += " would need more than ";
  out.append(digits, end);
  out += ' ';
  out += counted;
  out += ", so check ";
  out += advice;
  return out;
}

std::string beyond_machine_reach(std::string_view what, std::string_view advice) {
  static_assert(kMachineReachMm == 100'000.0, "the sentence names the reach");
  std::string out = "this ";
  out += what;
  out += " reaches more than 100 m from the origin, so check ";
  out += advice;
  return out;
}

std::string as_sentence(std::string_view reason) {
  std::string out(reason);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  out += '.';
  return out;
}

}  // namespace core_types::work_limits

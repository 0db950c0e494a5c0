#pragma once
// Internet date and time text (RFC 3339): "2024-03-01T12:00:00Z",
// "2024-03-01T14:00:00+02:00", "2024-03-01T12:00:00.250+00:00".

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace app::updates::rfc3339 {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// The instant the text names, or none when it is not a complete date and
// time with an offset. "T" and "Z" may be written in either case; a
// fraction may have any number of digits (those past nanoseconds are
// dropped); a leap second (":60") reads as the second after ":59".
std::optional<Instant> parse(std::string_view text);

// The instant in UTC with the offset written "+00:00" and the fraction of
// a second only as far as it has digits other than trailing zeros:
// "2024-03-01T12:00:00.25+00:00".
std::string format(Instant instant);

}  // namespace app::updates::rfc3339

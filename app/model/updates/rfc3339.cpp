/*
 * Converts between RFC 3339 text and nanosecond instants in UTC. Parsing walks the text once, left
 * to right, through a small cursor class and gives up at the first piece that does not fit; the
 * calendar fields are checked before they are turned into a time. Formatting goes the other way
 * and writes UTC with the shortest exact fraction, so its output can be parsed back.
 */
#include "app/model/updates/rfc3339.hpp"

#include <ctime>

namespace app::updates::rfc3339 {
namespace {

// A cursor over the text. A failed read leaves the position where it was, so the caller may try
// another form at the same place, as the offset's sign does.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Exactly `count` digits.
  std::optional<int> digits(int count) {
    // `at_` never passes the end, so this unsigned subtraction cannot wrap.
    if (text_.size() - at_ < static_cast<std::size_t>(count)) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const char c = text_[at_ + static_cast<std::size_t>(i)];
      // Signs and blanks are refused here, so "+024" is not a year.
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    at_ += static_cast<std::size_t>(count);
    return value;
  }

  bool take(char wanted) {
    if (at_ < text_.size() && text_[at_] == wanted) {
      ++at_;
      return true;
    }
    return false;
  }
  bool take_either(char a, char b) { return take(a) || take(b); }
  std::optional<char> peek() const {
    if (at_ < text_.size()) return text_[at_];
    return std::nullopt;
  }
  bool done() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<Instant> parse(std::string_view text) {
  using namespace std::chrono;
  Reader in(text);
  const auto year = in.digits(4);
  if (!year || !in.take('-')) return std::nullopt;
  const auto month = in.digits(2);
  if (!month || !in.take('-')) return std::nullopt;
  const auto day = in.digits(2);
  if (!day || !in.take_either('T', 't')) return std::nullopt;
  const auto hour = in.digits(2);
  if (!hour || !in.take(':')) return std::nullopt;
  const auto minute = in.digits(2);
  if (!minute || !in.take(':')) return std::nullopt;
  const auto second = in.digits(2);
  if (!second) return std::nullopt;

  const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // `ok()` knows month lengths and leap years: 2023-02-29 fails, 2024-02-29 passes. Second 60 is
  // let through for leap seconds.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;

  nanoseconds fraction{0};
  if (in.take('.')) {
    // Nanoseconds worth of the first fraction digit. For ".25" the loop adds 2 * 100000000 and 5 *
    // 10000000, giving 250 ms. After nine digits the scale has reached 0, so later digits are
    // consumed but add nothing.
    std::int64_t scale = 100'000'000;
    int count = 0;
    while (const auto c = in.peek()) {
      if (*c < '0' || *c > '9') break;
      (void)in.digits(1);
      fraction += nanoseconds((*c - '0') * scale);
      scale /= 10;
      ++count;
    }
    if (count == 0) return std::nullopt;
  }

  minutes offset{0};
  if (!in.take_either('Z', 'z')) {
    int sign = 0;
    if (in.take('+')) {
      sign = 1;
    } else if (in.take('-')) {
      sign = -1;
    } else {
      return std::nullopt;
    }
    const auto offset_hours = in.digits(2);
    if (!offset_hours || !in.take(':')) return std::nullopt;
    const auto offset_minutes = in.digits(2);
    if (!offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return std::nullopt;
    // The sign covers hours and minutes alike: "-05:30" gives -330 minutes.
    offset = minutes(sign * (*offset_hours * 60 + *offset_minutes));
  }
  if (!in.done()) return std::nullopt;

  std::tm calendar{};
  calendar.tm_year = *year - 1900;
  calendar.tm_mon = *month - 1;
  calendar.tm_mday = *day;
  calendar.tm_hour = *hour;
  calendar.tm_min = *minute;
  calendar.tm_sec = *second;
  // `timegm` reads the fields as UTC, where `mktime` would apply the local zone. It also carries
  // second 60 into the next minute.
  const std::time_t utc = ::timegm(&calendar);
  // Local time is UTC plus the offset, so the offset is subtracted: 14:00 at +02:00 is 12:00 UTC.
  return Instant(seconds(utc)) + fraction - offset;
}

std::string format(Instant instant) {
  using namespace std::chrono;
  // Rounds down, not toward zero, so the fraction stays non-negative before 1970 too: -1 ns
  // becomes second -1 plus 999999999 ns.
  const sys_seconds whole = floor<seconds>(instant);
  const std::int64_t fraction = (instant - whole).count();
  const std::time_t utc = whole.time_since_epoch().count();
  std::tm calendar{};
  if (!::gmtime_r(&utc, &calendar)) return {};
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &calendar);
  std::string out(text, length);
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Leading zeros restore the place value: 1 ns becomes "000000001". Without them it would read
    // as a tenth of a second.
    digits.insert(0, 9 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    out += '.';
    out += digits;
  }
  out += "+00:00";
  return out;
}

}  // namespace app::updates::rfc3339

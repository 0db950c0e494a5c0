#pragma once
// Test support for the simulator's reader: the text of a large job.

#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>

namespace app::sim::test_jobs {

// A large job's text: zigzag rows with spindle changes, an arc at each row
// end and a pass note every 50 rows, then a laser raster whose power
// changes along its lines.
inline std::string long_body(std::size_t lines) {
  std::string body;
  body.reserve(lines * 24);
  std::size_t written = 0;
  const auto number = [&](char letter, float value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    body += letter;
    body.append(buffer, ec == std::errc() ? end : buffer);
  };
  const auto line_end = [&] {
    body += '\n';
    ++written;
  };
  // `line_end` counts the lines written; a row writes several.
  std::size_t row = 0;
  while (written < lines * 3 / 4) {
    if (row % 50 == 0) {
      body += "(Offset pass " + std::to_string(row / 50 + 1) + " - interior)";
      line_end();
    }
    const float y = 0.5f * static_cast<float>(row % 400);
    for (int i = 0; i < 20; ++i) {
      body += "G1 ";
      number('X', row % 2 == 0 ? static_cast<float>(i) * 2.0f : 40.0f - static_cast<float>(i) * 2.0f);
      body += ' ';
      number('Y', y + (i % 2 == 0 ? 0.0f : 0.2f));
      if (i % 5 == 0) body += " S" + std::to_string(10000 + (i % 3) * 500);
      line_end();
    }
    body += "G2 ";
    number('X', row % 2 == 0 ? 38.0f : 2.0f);
    body += ' ';
    number('Y', y + 0.5f);
    body += " I0 J0.25";
    line_end();
    ++row;
  }
  body += "(SIM_LASER_FILL_POWER=80)";
  line_end();
  row = 0;
  while (written < lines) {
    body += "G0 X0 ";
    number('Y', 100.0f + 0.1f * static_cast<float>(row));
    line_end();
    for (int i = 1; i <= 40 && written < lines; ++i) {
      body += "G1 ";
      number('X', static_cast<float>(i) * 0.5f);
      body += " S" + std::to_string((i * 37) % 1000);
      line_end();
    }
    ++row;
  }
  return body;
}

}  // namespace app::sim::test_jobs

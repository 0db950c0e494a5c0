#include "app/ui/welcome/illustrations.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/model/welcome/splash_layout.hpp"
#include "app/ui/theme/theme.hpp"

namespace app::welcome_screen {
namespace {

using theme::Color32;

ImU32 u32(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// A colour given premultiplied, as the toolkit's straight alpha.
ImU32 premultiplied(int r, int g, int b, int a) {
  if (a == 0) return IM_COL32(0, 0, 0, 0);
  const auto un = [a](int c) { return std::min(255, static_cast<int>(std::lround(c * 255.0 / a))); };
  return IM_COL32(un(r), un(g), un(b), a);
}

float radius(float r) { return std::min(std::round(r), 255.0f); }

struct Frame {
  ImDrawList* list;
  float cx, cy, s;
  Color32 text;  // the text colour; the weak text colour is it at alpha 153
  ImU32 weak;

  ImVec2 at(float x, float y) const { return ImVec2(cx + x * s, cy + y * s); }
  ImU32 w(int alpha) const { return IM_COL32(text.r, text.g, text.b, alpha); }
};

Frame frame_for(ImDrawList* list, const ImVec2& min, const ImVec2& max) {
  const theme::Visuals& v = theme::current_style().visuals;
  Frame f{list, (min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f,
          illustration_scale(max.x - min.x, max.y - min.y), v.text, u32(theme::weak_text_color(v.dark_mode))};
  return f;
}

void stock(const Frame& f) {
  const ImVec2 a = f.at(-60, 8), b = f.at(60, 36);
  const ImU32 faint = u32(theme::current_style().visuals.faint_bg);
  f.list->AddRectFilled(a, b, faint, radius(3 * f.s));
  f.list->AddRect(a, b, f.weak, radius(3 * f.s), 0, 1.2f);
}

}  // namespace

void draw_cnc_illustration(ImDrawList* list, const ImVec2& min, const ImVec2& max, bool highlight) {
  const Frame f = frame_for(list, min, max);
  const Color32 accent = highlight ? Color32{59, 130, 246, 255} : Color32{42, 92, 174, 180};
  const ImU32 a_full = highlight ? IM_COL32(59, 130, 246, 255) : premultiplied(42, 92, 174, 180);
  const auto a = [&](int alpha) { return IM_COL32(accent.r, accent.g, accent.b, alpha); };
  const float s = f.s;

  stock(f);
  list->AddLine(ImVec2(f.cx - 56 * s, f.cy + 8 * s + 1), ImVec2(f.cx + 56 * s, f.cy + 8 * s + 1), f.w(60), 1.0f);
  list->AddLine(f.at(-42, 18), f.at(42, 18), a(100), 2 * s);
  list->AddLine(f.at(-28, 26), f.at(28, 26), a(100), 2 * s);
  // Spindle body and collet.
  list->AddRectFilled(f.at(-9, -43), f.at(9, -17), f.w(50), radius(3 * s));
  list->AddRect(f.at(-9, -43), f.at(9, -17), f.weak, radius(3 * s), 0, 1.2f);
  list->AddRectFilled(f.at(-5, -17), f.at(5, -9), f.w(65), radius(s));
  list->AddRect(f.at(-5, -17), f.at(5, -9), f.weak, radius(s), 0, 1.0f);
  // Cutter.
  const ImVec2 cutter[4] = {f.at(-3.5f, -9), f.at(3.5f, -9), f.at(3.5f, 10), f.at(-3.5f, 10)};
  list->AddConvexPolyFilled(cutter, 4, a_full);
  // Chips.
  list->AddCircleFilled(f.at(-8, 4), 1.5f * s, a(120));
  list->AddCircleFilled(f.at(-12, 8), 1.2f * s, a(120));
  list->AddCircleFilled(f.at(8, 5), 1.3f * s, a(120));
  list->AddCircleFilled(f.at(11, 9), s, a(120));
}

void draw_laser_illustration(ImDrawList* list, const ImVec2& min, const ImVec2& max, bool) {
  const Frame f = frame_for(list, min, max);
  const auto a = [](int alpha) { return IM_COL32(255, 120, 40, alpha); };
  const float s = f.s;

  stock(f);
  list->AddLine(f.at(-45, 22), f.at(45, 22), premultiplied(140, 66, 22, 140), 1.5f * s);
  // Head and nozzle.
  list->AddRectFilled(f.at(-15, -43), f.at(15, -25), f.w(55), radius(3 * s));
  list->AddRect(f.at(-15, -43), f.at(15, -25), f.weak, radius(3 * s), 0, 1.2f);
  list->AddCircleFilled(f.at(0, -23), 4 * s, f.w(80));
  list->AddCircle(f.at(0, -23), 4 * s, f.weak, 0, 1.0f);
  // Beam.
  list->AddLine(f.at(-12, -21), f.at(0, 8), a(160), 1.5f * s);
  list->AddLine(f.at(12, -21), f.at(0, 8), a(160), 1.5f * s);
  list->AddLine(f.at(0, -21), f.at(0, 8), a(200), 2 * s);
  list->AddTriangleFilled(f.at(-12, -21), f.at(12, -21), f.at(0, 8), premultiplied(30, 14, 5, 30));
  // Glow and sparks.
  list->AddCircleFilled(f.at(0, 8), 10 * s, premultiplied(25, 18, 6, 25));
  list->AddCircleFilled(f.at(0, 8), 6 * s, premultiplied(50, 35, 12, 50));
  list->AddCircleFilled(f.at(0, 8), 3.5f * s, premultiplied(100, 71, 24, 100));
  list->AddCircleFilled(f.at(0, 8), 2 * s, premultiplied(255, 240, 200, 255));
  for (const ImVec2 spark : {f.at(-10, 3), f.at(11, 4), f.at(-7, 12), f.at(9, 14), f.at(-14, 9), f.at(13, 8)}) {
    list->AddCircleFilled(spark, 1.2f * s, premultiplied(140, 99, 33, 140));
  }
  for (int i = 0; i < 5; ++i) {
    const float x = -30.0f + 15.0f * i;
    list->AddLine(f.at(x, 28), f.at(x + 8, 28), premultiplied(70, 33, 11, 70), 1.0f);
  }
}

}  // namespace app::welcome_screen

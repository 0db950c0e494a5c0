/*
 * Draws the project screen as borderless ImGui windows and passes its work on to the model code.
 * In a frame, route_escape stores the input and text focus, show_options_menu stores the height of
 * the top bar, and show_drawing_screen uses both up and then clears the input and the bar's flag.
 * The side panels come before the central one, so that the canvas already sees what they changed.
 * Dropped files are imported during a frame, but their failures wait in import_failures_ until
 * run_blocking_actions can open dialogs.
 */
#include "app/ui/project_screen/project_screen_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "app/model/canvas/canvas_image_drop.hpp"
#include "app/model/drawing_ops/repeat_panels.hpp"
#include "app/model/importers/artwork_import.hpp"
#include "app/model/menus/artwork_commands.hpp"
#include "app/model/project_screen/project_frame.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/field_text.hpp"
#include "app/model/screen_state/frame_layout.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/toolpath_panel/panel_saving.hpp"
#include "app/model/toolpaths_tab/toolpath_summary.hpp"
#include "app/ui/menus/trace_window.hpp"
#include "app/ui/project_screen/canvas_area.hpp"
#include "app/ui/project_screen/central_parts.hpp"
#include "app/ui/project_screen/side_panel_bodies.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/layout_helpers.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/tabs.hpp"

namespace app::project_screen_view {
namespace {

namespace ps = project_screen;
using widgets::Rect;
using widgets::Region;
using widgets::Response;

// The layout code alone places these windows: nothing is restored from ImGui's settings file, and
// a click on a panel does not raise it above floating windows.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;

// Scales each channel from 0–255 to ImGui's 0–1, so 51 becomes 0.2. Alpha is scaled in the same
// way.
ImVec4 vec(theme::Color32 c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// The test hook takes a corner and a size, while Rect keeps two corners, hence the conversion.
void note(const std::string& name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// A fixed-rectangle window in the panel colour; `body` draws inside.
template <class Body>
void panel(const char* id, ImVec2 pos, ImVec2 size, bool margins, Body&& body, ImGuiWindowFlags extra_flags = 0) {
  // Position and size apply to the next Begin alone and are set again each frame, so a panel
  // follows the window as it is resized.
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, vec(theme::current_style().visuals.panel_fill));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // This third style variable is pushed only for panels without margins and popped under the same
  // condition, so the count of two further down is right in both cases.
  if (!margins) ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const bool visible = ImGui::Begin(id, nullptr, kPanelFlags | extra_flags);
  // Begin has read the styles by now. They are popped before the body runs, so that windows and
  // popups opened inside it don't inherit square corners or missing padding.
  if (!margins) ImGui::PopStyleVar();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  // ImGui requires End whatever Begin returned, so only the body is skipped for a window that is
  // not visible.
  if (visible) body();
  note(id, Rect::from_min_size({pos.x, pos.y}, {size.x, size.y}));
  ImGui::End();
}

// A collapse or expand button with its hover text; true when clicked.
bool toggle(Region& region, const char* glyph, const char* hover_text, const char* control) {
  // The button changes no state itself: the caller acts on the returned click. Its rectangle is
  // noted in every frame, clicked or not, so a test can find it beforehand.
  Response response = widgets::sidebar_toggle_button(region, glyph);
  region.show_hover_text(response, hover_text);
  note(control, response.rect);
  return response.clicked;
}

// A thin rule along one edge of a side panel, towards the central panel.
void edge_rule(ImVec2 from, ImVec2 to) {
  // The foreground list is painted over all windows, so the rule is neither clipped by its panel
  // nor hidden under the neighbouring one.
  const theme::Stroke rule = theme::current_style().visuals.noninteractive.bg_stroke;
  const theme::Color32 c = rule.color;
  ImGui::GetForegroundDrawList()->AddLine(from, to, IM_COL32(c.r, c.g, c.b, c.a), rule.width);
}

}  // namespace

// The values are given by position, so their order must match FrameState. Each entry point builds
// its own state instead of keeping one between frames.
project_screen::FrameState ProjectScreenView::frame_state(MyApp& app) {
  return project_screen::FrameState{app.memory(),  app.state.store,          app.state.toolpaths, app.state.ui,
                                    app.toolpath_panel_open, app.state.theme, services_};
}

// Must run before show_drawing_screen, which reads the input and focus stored here and then clears
// the input.
void ProjectScreenView::route_escape(MyApp& app, const input::InputSnapshot& input) {
  input_ = input;
  text_field_focused_ = ImGui::GetIO().WantTextInput;
  ps::EscapeFacts facts;
  facts.escape_pressed = input.escape_pressed();
  // With both "any" flags ImGui ignores the empty name and reports a popup of any id at any level.
  // This is asked before the close below, as the decision depends on it.
  facts.popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  // Level 0 closes the whole stack of popups, submenus included, and the second argument gives the
  // focus back to the window beneath.
  if (ps::prepare_escape_dismiss(app.memory(), facts)) ImGui::ClosePopupToLevel(0, true);
}

void ProjectScreenView::run_blocking_actions(MyApp& app) {
  // The failures of files dropped on the canvas, imported in the last frame.
  const std::vector<std::string> failures = std::move(import_failures_);
  // The messages sit in a local list before a dialog opens, so the field is already empty for new
  // failures and no batch is shown twice.
  import_failures_.clear();
  canvas_image_drop::show_import_failures(app.dialogs(), failures);
  menu_parts_.artwork().show_waiting_messages(app.dialogs());
  menus_view::run_top_menu_blocking_actions(app, menu_parts_);
  // The repeat panels' "Load CSV…".
  drawing_ops::run_list_file_request(app.memory(), app.dialogs());
  toolpaths_tab::run_pending_summary_save(app.memory(), app.dialogs());
  // The lead notes of a toolpath just saved.
  toolpath_panel::show_pending_lead_notes(app.memory(), app.dialogs());
}

namespace {

// Dropped files go to the same importers as chosen ones.
class DroppedFileImport final : public canvas_image_drop::FileImportDispatch {
 public:
  // Keeps references to both arguments, so it must not outlive them. It is made on the stack for a
  // single import pass, after the context it refers to.
  DroppedFileImport(menus::ArtworkCommands& artwork, menus::MenuContext& context)
      : artwork_(artwork), context_(context) {}
  std::optional<std::string> dispatch_file_import(const std::filesystem::path& path) override {
    return artwork_.import_dropped(context_, path);
  }

 private:
  menus::ArtworkCommands& artwork_;
  menus::MenuContext& context_;
};

}  // namespace

void ProjectScreenView::consume_pending_canvas_raster_drops(MyApp& app) {
  // The dialogs wait for the next frame's blocking step: a dialog drawn by
  // the program itself cannot open inside the frame being drawn.
  menus::MenuContext context = app.menu_context();
  DroppedFileImport importer(menu_parts_.artwork(), context);
  for (std::string& failure : canvas_image_drop::import_pending_canvas_drops(app.memory(), importer)) {
    // Appends instead of replacing, so failures still waiting from an earlier call are kept. The
    // strings are moved out of the returned list, which is not used again.
    import_failures_.push_back(std::move(failure));
  }
}

// Has to come before show_drawing_screen in a frame, because the panels start below the height
// stored here.
void ProjectScreenView::show_options_menu(MyApp& app) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImGuiStyle& style = ImGui::GetStyle();
  // The style is a live reference, so the height is computed before the push below halves the
  // padding. With a row of 19 and a padding of 8 the bar is 27 high: 4 above the row, 19, and 4
  // below.
  top_bar_height_ = ImGui::GetFrameHeight() + style.WindowPadding.y;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(style.WindowPadding.x, style.WindowPadding.y / 2.0f));
  const ImVec2 pos = viewport->WorkPos;
  const ImVec2 size(viewport->WorkSize.x, top_bar_height_);
  panel(
      "top_panel", pos, size, true,
      [&] {
        ps::FrameState frame = frame_state(app);
        menus_view::show_top_menu(app, frame, menu_parts_);
        // A rule separates the bar from the screen below.
        edge_rule(ImVec2(pos.x, pos.y + size.y - 0.5f), ImVec2(pos.x + size.x, pos.y + size.y - 0.5f));
      },
      ImGuiWindowFlags_MenuBar);
  ImGui::PopStyleVar();
  // Called after the pop, so the dialog gets the normal window padding and not the halved one of
  // the bar.
  menus_view::show_trace_dialog_if_open(app, menu_parts_.artwork());
  top_bar_drawn_ = true;
}

// Draws in a fixed order: the steps before the panels, the right panel, the left panel, the tool
// requests, then the central panel. A request made in a side panel thus reaches the canvas in the
// same frame.
void ProjectScreenView::show_drawing_screen(MyApp& app) {
  ps::FrameState frame = frame_state(app);
  ui_memory::UiMemory& memory = app.memory();

  // Steps before the panels: sheet request, resync, requests, shortcuts,
  // shape fields.
  services_.keys = sheets::KeyFacts{&input_, text_field_focused_};
  // The steps below handle the shortcuts, so the clipboard and the paste dialogs have to be in
  // place first.
  connect_clipboard(app);
  ps::before_panels(frame, input_, text_field_focused_);
  // The keys hold a pointer to input_, so they are dropped as soon as the steps are done. Clearing
  // the input as well keeps a key press from counting again in a later frame that brings no new
  // input.
  services_.keys = {};
  input_ = {};

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Without a top bar in this frame the panels start at the top edge. The flag is cleared at once,
  // so a later frame without the bar leaves no gap.
  const float top = top_bar_drawn_ ? top_bar_height_ : 0.0f;
  top_bar_drawn_ = false;
  const ImVec2 origin(viewport->WorkPos.x, viewport->WorkPos.y + top);
  const float width = viewport->WorkSize.x;
  const float height = std::max(viewport->WorkSize.y - top, 1.0f);

  const ps::SidePanelWidths base = ps::side_panel_base_widths(
      width, ps::toolbar_layout(app.state.ui.left_toolbar_vertical, app.state.ui.left_toolbar_two_columns));
  // Both open states are settled once, before any panel is drawn. A toggle clicked below writes to
  // memory and changes the layout from the next frame on.
  const ps::SidePanelsOpen open = ps::resolve_side_panels(memory, width);
  const float right_width = open.right ? base.right_base + ps::kOpenPanelExtra : ps::kCollapsedPanelWidth;
  const float left_width = open.left ? base.left_base + ps::kOpenPanelExtra : ps::kCollapsedPanelWidth;

  // The right panel first.
  const ImVec2 right_pos(origin.x + width - right_width, origin.y);
  // The open and collapsed forms have different window names, so ImGui keeps separate state for
  // them, and the noted control name tells a test which one is shown.
  panel(open.right ? "right_panel" : "right_panel_collapsed", right_pos, ImVec2(right_width, height), true,
        [&] {
          Region region = Region::root();
          if (!open.right) {
            region.add_space(ps::kToggleTopSpace);
            if (toggle(region, "\u25C0", "Expand Properties sidebar", "project_right_panel_toggle")) {
              ps::set_right_panel_open(memory, true);
            }
            return;
          }
          widgets::contain_width(region, [&](Region& column) {
            column.add_space(ps::kToggleTopSpace);
            column.horizontal([&](Region& row) {
              row.add_space(ps::kRightToggleLeadSpace);
              if (toggle(row, "\u25B6", "Collapse sidebar", "project_right_panel_toggle")) {
                ps::set_right_panel_open(memory, false);
              }
            });
            // The body gets the settings and a way to save them rather than the whole app, so it
            // decides when a save is due.
            show_right_column_body(frame, column, app.state.settings, [&app] { app.state.save_settings(); },
                                   &app.frame_messages());
          });
        });
  // Half a point puts the line on the centre of a pixel column: a panel starting at 1000 gets its
  // rule at 1000.5. The left panel's rule is moved half a point inwards from its right edge for
  // the same reason.
  edge_rule(ImVec2(right_pos.x + 0.5f, origin.y), ImVec2(right_pos.x + 0.5f, origin.y + height));

  // Then the left one.
  panel(open.left ? "left_panel" : "left_panel_collapsed", origin, ImVec2(left_width, height), true, [&] {
    Region region = Region::root();
    // Added before the state is looked at, so the toggle sits at the same height in the open and
    // the collapsed panel.
    region.add_space(ps::kToggleTopSpace);
    if (!open.left) {
      if (toggle(region, "\u25B6", "Expand Tools sidebar", "project_left_panel_toggle")) {
        ps::set_left_panel_open(memory, true);
      }
      return;
    }
    region.horizontal([&](Region& row) {
      if (toggle(row, "\u25C0", "Collapse sidebar", "project_left_panel_toggle")) ps::set_left_panel_open(memory, false);
    });
    widgets::with_pinned_floating_scrollbar_thumb_width(region, memory, widgets::kLeftPanelMainScroll,
                                                        [&](Region& inner) {
                                                          inner.set_min_width(inner.available_width());
                                                          show_left_toolbar(frame, inner);
                                                        });
  });
  edge_rule(ImVec2(origin.x + left_width - 0.5f, origin.y), ImVec2(origin.x + left_width - 0.5f, origin.y + height));

  // Requests of the toolbar and the shortcuts to end a tool.
  ps::take_tool_state_requests(frame);

  // The central panel.
  const ImVec2 central_pos(origin.x + left_width, origin.y);
  // In a narrow window the side panels can take more than there is: 500 minus 260 minus 300 would
  // be -60, and the lower limit turns that into 1.
  const ImVec2 central_size(std::max(width - left_width - right_width, 1.0f), height);
  panel("central_panel", central_pos, central_size, true, [&] {
    // Runs before the tab is read, so a load is handled whichever tab is shown.
    handle_simulator_load_ui(app);
    static const std::array<std::string, 2> kLabels{"Draw", "Simulate"};
    // The enum value serves as an index into kLabels, so the labels must stay in the order of
    // CentralTab.
    const ps::CentralTab tab = ps::central_tab(memory);
    Region region = Region::root();
    region.set_item_spacing_x(2.0f);
    const float available = region.available_width();
    // An empty rectangle that remembers where the tab bar starts, taken before drawing the bar
    // moves the cursor.
    const Rect before{region.cursor(), region.cursor()};
    const widgets::TabPick pick =
        widgets::primary_view_tab_bar_pick(region, static_cast<std::size_t>(tab), kLabels);
    {
      // The tabs' rectangles for the test hook: inside the well (3 points
      // of margin) after the bar's 4 points of space, 28 high, 2 apart.
      const std::array<float, 2> label_widths{ImGui::CalcTextSize("Draw").x, ImGui::CalcTextSize("Simulate").x};
      const float tab_width = widgets::primary_view_tab_width(available, label_widths);
      for (std::size_t i = 0; i < kLabels.size(); ++i) {
        // With tabs 100 wide the second one starts 3 + 1 * (100 + 2) = 105 points from the left.
        // These offsets are worked out apart from the widget, so they have to change along with
        // its layout.
        const widgets::Vec2 min{before.min.x + 3.0f + static_cast<float>(i) * (tab_width + 2.0f),
                                before.min.y + 4.0f + 3.0f};
        note("project_tab_" + kLabels[i], Rect::from_min_size(min, {tab_width, 28.0f}));
      }
    }
    // The pick is stored before the tab is read again below, so a click shows the new tab in this
    // same frame.
    if (pick.first) ps::pick_central_tab(memory, pick.second);

    // The tab area: the canvas above the bottom bar in Draw, the simulator
    // over the whole height in Simulate.
    const bool draw = ps::central_tab(memory) == ps::CentralTab::draw;
    // Only Draw gives up height for the bottom bar. The limit of 1 keeps the area from becoming
    // empty or negative in a very low window.
    const float area_height =
        std::max(region.available_height() - (draw ? ps::kBottomBarHeight : 0.0f), 1.0f);
    // Allocating the area moves the cursor below it, which is where the bottom bar's strip is then
    // taken from.
    const Rect area = region.allocate_space({region.available_width(), area_height});
    note("project_central_area", area);
    if (draw) {
      show_canvas_area(app, area);
      const Rect strip = region.allocate_space({region.available_width(), ps::kBottomBarHeight});
      show_bottom_canvas_bar(app, strip);
    } else {
      show_simulate_area(app, area);
    }
    // Called in both tabs and after their content, so a dialog does not depend on the tab it was
    // opened from.
    show_project_dialogs(app, ps::length_decimals(app.state.store.project.unit));
  });
}

void ProjectScreenView::connect_clipboard(MyApp& app) {
  services_.sheets.dialogs = &app.frame_messages();
  // A string_view need not end in a zero byte, which ImGui expects, so the text is copied into a
  // string first.
  services_.system_clipboard = [](std::string_view text) { ImGui::SetClipboardText(std::string(text).c_str()); };
}

// May be called apart from the drawing of the screen, so it connects the clipboard itself instead
// of relying on show_drawing_screen.
void ProjectScreenView::perform_copy(MyApp& app) {
  connect_clipboard(app);
  ps::FrameState frame = frame_state(app);
  services_.perform_copy(frame);
}

void ProjectScreenView::perform_paste(MyApp& app) {
  connect_clipboard(app);
  ps::FrameState frame = frame_state(app);
  services_.perform_paste(frame);
}

}  // namespace app::project_screen_view

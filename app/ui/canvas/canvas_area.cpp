/*
 * Runs and paints one frame of the drawing canvas, and draws the bar beneath it. The canvas frame
 * has two halves: the first maps the view and zoom, then an invisible button supplies the pointer
 * response, and the second runs the drafting, selection, drag and direct edit steps installed as
 * handlers. Their results sit in a shared frame context from which the scene, overlays, cursor and
 * rulers are then drawn. The scene is only queued here; the renderer paints it later from a
 * request kept at namespace scope. The bar and the canvas also exchange values through the
 * interface memory.
 */
#include "app/ui/canvas/canvas_area.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/gfx/canvas_renderer.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/canvas/bottom_bar.hpp"
#include "app/model/canvas/canvas_frame_steps.hpp"
#include "app/model/canvas/canvas_image_drop.hpp"
#include "app/model/canvas/clipboard.hpp"
#include "app/model/canvas/direct_edit_frame.hpp"
#include "app/model/canvas/draft_ghosts.hpp"
#include "app/model/canvas/drafting.hpp"
#include "app/model/canvas/edit_follow_ups.hpp"
#include "app/model/canvas/guidelines_measure.hpp"
#include "app/model/canvas/selection_interactions.hpp"
#include "app/model/canvas/shape_drag.hpp"
#include "app/model/canvas/transform_tool.hpp"
#include "app/model/canvas_draw/canvas_paint.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/canvas_draw/gfx_canvas.hpp"
#include "app/model/canvas_draw/toolpath_preview_bake.hpp"
#include "app/model/canvas_draw/toolpath_preview_pass.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/font_picker.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/sheets/sheets_view.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/sim3d/canvas_model_cover.hpp"
#include "app/model/sim3d/model_draws.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/ui/canvas/canvas_frame_paint.hpp"
#include "app/ui/canvas/direct_edit_paint.hpp"
#include "app/ui/canvas/draft_ghosts_paint.hpp"
#include "app/ui/canvas/toolpath_warnings_overlay.hpp"
#include "app/ui/canvas_menu/canvas_menu_view.hpp"
#include "app/ui/drawing_ops/text_draft_caret.hpp"
#include "app/ui/sheets/sheets_canvas.hpp"
#include "app/ui/sim3d/paint_callbacks.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/toolpaths_tab/new_toolpath_menu.hpp"
#include "app/ui/vector_library/add_to_library_view.hpp"
#include "app/ui/welcome/project_badge.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::canvas_ui {
namespace {

// The context menu's duplicate and delete are the clipboard's, acting on
// the canvas selection and the primary shape.
class SelectionMenuServices final : public canvas_menu::CanvasMenuServices {
 public:
  // Both pointers are set again in every canvas frame before the menu is drawn. The methods below
  // do nothing while a pointer they need is null.
  ui_memory::UiMemory* memory = nullptr;
  state::UiState* ui = nullptr;

  // The selection argument is ignored; the clipboard gets the interface memory and the primary
  // shape instead.
  void duplicate(core::project_store::ProjectStore& store, const std::vector<std::size_t>&) override {
    if (memory == nullptr || ui == nullptr || toolpaths == nullptr) return;
    canvas::clipboard::perform_duplicate(*memory, store, ui->primary_shape, *toolpaths);
  }
  // A chosen row leaves the settings panel's start state in memory; the
  // panel opens when the menu has closed.
  void new_toolpath_menu(core::project_store::ProjectStore& store, const std::vector<std::size_t>& selection) override {
    if (memory == nullptr) return;
    toolpaths_tab_view::new_toolpath_menu_rows(*memory, store.project, selection, toolpath_opened);
  }
  void vector_library_menu(core::project_store::ProjectStore& store,
                           const std::vector<std::size_t>& selection) override {
    if (memory == nullptr || dialogs == nullptr) return;
    // The popup is closed by hand once the rows report true; otherwise it stays open.
    if (vector_library_view::show_add_to_vector_library_menu_items(*memory, store.project, selection, *dialogs)) {
      ImGui::CloseCurrentPopup();
    }
  }
  // Raised by the menu rows and cleared by the canvas frame when it reads it. The services object
  // outlives the frame, so a flag left standing would open the panel again every frame.
  bool toolpath_opened = false;
  native_dialogs::NativeDialogs* dialogs = nullptr;
};

using canvas::CanvasCursor;
using canvas::Point;
using ui_memory::Id;

ImVec2 im(Point p) { return {p.x, p.y}; }
ImU32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return IM_COL32(r, g, b, a); }

ImU32 accent(bool dark) { return dark ? rgb(59, 130, 246) : rgb(0, 149, 255); }
// The same hue as the outline at alpha 30 of 255, about 12 percent, so the shapes under the box
// stay visible.
ImU32 accent_fill(bool dark) { return dark ? rgb(59, 130, 246, 30) : rgb(0, 149, 255, 30); }

// Open and closed hand share one shape. The switch has no default, so a compiler can warn when a
// cursor is added without a case; a value outside the list gives none.
widgets::CursorShape cursor_shape(CanvasCursor cursor) {
  switch (cursor) {
    case CanvasCursor::crosshair: return widgets::CursorShape::crosshair;
    case CanvasCursor::grab:
    case CanvasCursor::grabbing: return widgets::CursorShape::grab;
    case CanvasCursor::pointing_hand: return widgets::CursorShape::pointing_hand;
    case CanvasCursor::text: return widgets::CursorShape::text;
    case CanvasCursor::resize_horizontal: return widgets::CursorShape::resize_horizontal;
    case CanvasCursor::resize_vertical: return widgets::CursorShape::resize_vertical;
  }
  return widgets::CursorShape::none;
}

// The drafting tools' steps in their slots of the canvas frame: polyline
// clicks first, then the letterbox and draft previews under the shapes,
// and the arc clicks after the selection is prepared.
void install_drafting_handlers(canvas::CanvasHandlers& handlers, core::project_store::ProjectStore& store,
                               state::UiState& ui, ui_memory::UiMemory& memory, const input::InputSnapshot& input,
                               const canvas::PointerState& pointer, bool dark) {
  // The polyline step comes before the frame gathers the pointer, so it
  // takes the click from the toolkit itself.
  handlers[canvas::HandlerSlot::early_polyline_click] = [&store, &ui, &memory, &input,
                                                         &pointer](canvas::CanvasFrameContext& c) {
    // The pointer, like the store and the interface state, is captured by reference. The handlers
    // must therefore run before the canvas function that owns the pointer returns.
    c.hover = pointer.hover;
    c.primary_clicked = pointer.primary_clicked;
    canvas::drafting::handle_early_polyline_click(c, memory, input, store.project, ui);
  };
  handlers[canvas::HandlerSlot::letterbox_and_draft_ghosts] = [&store, &ui, &input, dark](canvas::CanvasFrameContext& c) {
    const std::vector<canvas::ghosts::GhostMark> marks =
        canvas::ghosts::plan_letterbox_and_draft_ghosts(c, input, store.project, ui, dark);
    const ImVec4 border = ImGui::GetStyleColorVec4(ImGuiCol_Border);
    // Turns a 0 to 1 channel into a byte, rounding to the nearest: 0.5 becomes 127.5 + 0.5 = 128.
    // The clamp keeps a style value outside the range from wrapping around.
    const auto byte = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    canvas_ui::show_letterbox_and_draft_ghosts(widgets::frame_context().painter(), marks, c.layout.canvas,
                                               {byte(border.x), byte(border.y), byte(border.z), byte(border.w)});
  };
  handlers[canvas::HandlerSlot::arc_draft_clicks] = [&store, &ui, &memory](canvas::CanvasFrameContext& c) {
    canvas::drafting::handle_arc_draft_clicks(c, memory, store.project, ui);
  };
}

// Guideline placing and measuring take their clicks; once the frame knows
// whether the selection is dragged, the draft ghost, the shapes and the
// guidelines move, and the editor follows the shapes.
void install_guideline_and_drag_hooks(canvas::selection::SelectionHooks& hooks, core::project_store::ProjectStore& store,
                                      state::UiState& ui, ui_memory::UiMemory& memory,
                                      const input::InputSnapshot& input, const canvas::drafting::DraftFrameResult& drafts,
                                      canvas::follow_ups::EditFollowUpServices& follow_up_services) {
  hooks.place_guideline = [&store, &input, &memory](canvas::CanvasFrameContext& c) {
    canvas::guidelines::place_guideline(c, input, store.project, memory);
  };
  // Fixed when the hooks are installed, so a mode that changes later in the frame counts from the
  // next frame's hooks on.
  hooks.measure_active = ui.measure.mode != 2;
  hooks.measure_click = [&store, &ui, &input](canvas::CanvasFrameContext& c) {
    canvas::guidelines::measure_click(c, input, store.project, ui);
  };
  // The draft result is taken by reference. It is still at its default when this hook is installed
  // and is filled when the parametric and text draft step runs; a copy would keep the default.
  hooks.drag_selection = [&store, &ui, &memory, &input, &drafts, &follow_up_services](canvas::CanvasFrameContext& c) {
    core::project_store::Project& project = store.project;
    canvas::guidelines::measure_preview(c, input, project, ui);
    canvas::follow_ups::handle_draft_ghost_drag(c, memory, project, ui, drafts);
    // The drag gets the drawing, the undo manager and the snapping settings one by one. It reports
    // the distance moved, which the follow-ups below need to bring dependent state along.
    const canvas::shape_drag::DragResult moved = canvas::shape_drag::process_shape_dragging(
        c, memory, input,
        {project.drawing(), project.undo_manager(), project.snap_to_grid, project.unit, project.guidelines(),
         project.show_guidelines});
    if (moved.moved) {
      canvas::follow_ups::after_shape_drag(project, ui, memory, moved.x, moved.y, c.selection, c.primary_released,
                                           follow_up_services);
      // Only a mark in the context; the canvas function turns it into one repaint request at the
      // end of the frame.
      c.repaint = true;
    }
    // Runs whether or not a shape moved, since guidelines are dragged on their own.
    canvas::guidelines::handle_guideline_interactions(c, memory, input, project, ui);
  };
}

// With both scroll flags set the wheel scrolls neither this child nor its parent. Without a
// background of its own the child shows the panel's fill.
constexpr ImGuiWindowFlags kCanvasFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoBackground;

// The pointer as the toolkit has it this frame; the middle-drag fields are
// filled once the canvas response exists.
canvas::PointerState read_pointer(bool window_hovered) {
  const ImGuiIO& io = ImGui::GetIO();
  canvas::PointerState p;
  // Hover stays empty when the mouse is off the window or has no valid position.
  if (ImGui::IsMousePosValid() && window_hovered) p.hover = Point{io.MousePos.x, io.MousePos.y};
  // Needs both this frame's and the last position, so that the pointer coming back into the window
  // does not count as a large movement.
  if (ImGui::IsMousePosValid() && ImGui::IsMousePosValid(&io.MousePosPrev)) p.delta = Point{io.MouseDelta.x, io.MouseDelta.y};
  p.primary_down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  p.primary_pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  p.primary_released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
  // A click is a release whose press never strayed beyond the toolkit's drag threshold. Moving far
  // away and back before letting go still counts as a drag, because the greatest distance since
  // the press decides.
  p.primary_clicked = p.primary_released && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
  p.secondary_clicked =
      ImGui::IsMouseReleased(ImGuiMouseButton_Right) && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Right);
  return p;
}

// Positions in the plan are screen points already. Later marks cover earlier ones, so the hovered
// corner's cross lies over the yellow corner dots.
void paint_overlays(const canvas::OverlayPlan& plan, const canvas::CanvasLayout& layout, bool dark) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (plan.cross_at) {
    const canvas::Rect& tab = layout.tab_area;
    // The false replaces the child's clip instead of intersecting it, so the cross lines can run
    // past the canvas child over the whole tab area.
    list->PushClipRect({tab.left, tab.top}, {tab.right, tab.bottom}, false);
    list->AddLine({plan.cross_at->x, tab.top}, {plan.cross_at->x, tab.bottom}, rgb(220, 220, 220), 0.5f);
    list->AddLine({tab.left, plan.cross_at->y}, {tab.right, plan.cross_at->y}, rgb(220, 220, 220), 0.5f);
    list->PopClipRect();
  }
  if (plan.box_selection) {
    // The foreground list lies above all windows and is not cut off at the child's edge, so the
    // box can follow the pointer out of the canvas.
    ImDrawList* top = ImGui::GetForegroundDrawList();  // the box selection overlay
    const ImVec2 a{plan.box_selection->left, plan.box_selection->top};
    const ImVec2 b{plan.box_selection->right, plan.box_selection->bottom};
    top->AddRectFilled(a, b, accent_fill(dark));
    top->AddRect(a, b, accent(dark), 0.0f, 0, 1.0f);
  }
  for (const Point p : plan.fillet_corner_marks) list->AddCircleFilled(im(p), 6.0f, rgb(255, 255, 100));
  if (plan.hovered_corner) {
    const Point c = *plan.hovered_corner;
    list->AddLine({c.x - 8, c.y}, {c.x + 8, c.y}, rgb(0, 200, 100), 2.0f);
    list->AddLine({c.x, c.y - 8}, {c.x, c.y + 8}, rgb(0, 200, 100), 2.0f);
  }
  if (plan.centre_lines) {
    const ImU32 colour = dark ? rgb(150, 154, 168) : rgb(120, 126, 140);
    list->AddLine(im(plan.centre_lines->horizontal_from), im(plan.centre_lines->horizontal_to), colour, 1.0f);
    list->AddLine(im(plan.centre_lines->vertical_from), im(plan.centre_lines->vertical_to), colour, 1.0f);
  }
}

// The paint request of the frame being drawn; the renderer runs the
// callback after the frame is built and before the next one replaces it.
struct FramePaint {
  canvas_draw::GfxCanvasCallback callback;
  canvas::Rect rect;
};
// The draw list stores only the address of this object, so it has to outlive the function that
// fills it. There is one request: a second canvas in the same frame would overwrite the first, and
// both callbacks would paint the second.
FramePaint g_frame_paint;
// Records the attempt, not its success, so a failed start is not repeated on every paint.
bool g_resources_tried = false;

// The GPU resources of the renderer's context. Never destroyed: by the time
// static objects go the context is gone, and GL objects may only be
// deleted while it is current.
canvas_draw::CallbackResources& gpu_resources() {
  static canvas_draw::CallbackResources* resources = new canvas_draw::CallbackResources;
  return *resources;
}

void paint_scene_callback(const ImDrawList*, const ImDrawCmd* cmd) {
  // This is the address handed to AddCallback, so the request is read as it stands when the
  // renderer gets here, not as it was when queued.
  const auto* paint = static_cast<const FramePaint*>(cmd->UserCallbackData);
  if (!g_resources_tried) {
    // Made on the first paint, when the renderer's context is current.
    g_resources_tried = true;
    canvas_gfx::initialize_gfx_resources(gpu_resources(), canvas_draw::kDefaultBufferBytes);
  }
  const ImGuiIO& io = ImGui::GetIO();
  const canvas::Rect& r = paint->rect;
  // The canvas rectangle is in toolkit points from the top of the display. The display height and
  // the framebuffer scale go along to place it in the framebuffer.
  canvas_gfx::run_canvas_callback(gpu_resources(), paint->callback,
                                  canvas_gfx::framebuffer_rect(r.left, r.top, r.right, r.bottom, io.DisplaySize.y,
                                                               io.DisplayFramebufferScale.x,
                                                               io.DisplayFramebufferScale.y));
  // Parts the GPU went without are made again by the next frame.
  if (paint->callback.upload_note && paint->callback.upload_note->lost) repaint_signal::request_repaint();
}

// Adds the models' paint callback over the canvas when there are models to
// draw and the 3D renderers exist.
void add_models_callback(MyApp& app, const canvas::CanvasFrameContext& ctx, canvas_draw::GfxCanvas& scene) {
  const core::project_store::Project& project = app.state.store.project;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  // The scan goes in as a function beside the stamp of the shapes. It stops at the first model,
  // and its bool becomes 1 or 0, hence the comparison with 0 below.
  const std::uint64_t models = scene.models_present.of(project.drawing().shapes_stamp(), [&]() -> std::uint64_t {
    return std::any_of(shapes.begin(), shapes.end(), [](const core::drawing::Shape& shape) {
      return std::holds_alternative<core::drawing::Model3d>(shape.geometry);
    });
  });
  // A drawing without models never causes the 3D renderers to be made here.
  if (models != 0) sim3d_ui::make_3d_renderers_on_first_use(app.memory());
  std::optional<sim3d::ModelsCall> call = sim3d::canvas_models_callback(
      app.memory(), project.drawing().shapes(), project.layer_visibility, project.thickness(),
      ctx.transformer.canvas_rect, ctx.transformer, ImGui::GetIO().DisplayFramebufferScale.x);
  if (call) sim3d_ui::add_models_paint(ImGui::GetWindowDrawList(), std::move(*call));
}

// The live previews of the open panels, recomputed every frame; while
// there is one the scene is rebuilt every frame.
void add_previews(canvas_draw::SceneInputs& in, const ui_memory::UiMemory& memory,
                  const core::project_store::Project& project) {
  // Counts the frames that had a preview, over the whole run of the program, so no two such frames
  // share a key.
  static std::uint64_t preview_frames = 0;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  canvas::OperationPreview operation = canvas::operation_preview(memory, shapes, project.unit);
  // Assign replaces the whole list, so shapes hidden for other reasons must be added after this
  // function has run.
  in.hidden_shapes.assign(operation.hidden.begin(), operation.hidden.end());
  if (operation.geometry) in.preview_geometry.push_back(std::move(*operation.geometry));
  if (std::optional<canvas::FilletPreview> fillet = canvas::fillet_preview(memory, shapes)) {
    // Keeps the list free of duplicates. If the operation hides 2 and 5, a fillet on 5 adds
    // nothing, while one on 7 gives 2, 5, 7.
    if (std::find(in.hidden_shapes.begin(), in.hidden_shapes.end(), fillet->shape_index) == in.hidden_shapes.end()) {
      in.hidden_shapes.push_back(fillet->shape_index);
    }
    in.preview_geometry.push_back(std::move(fillet->geometry));
  }
  // Three frames with a preview get keys such as 1, 2 and 3, so the scene never sees the same key
  // twice in a row; 0 stands for no preview. Hidden shapes alone do not raise the key.
  in.preview_key = in.preview_geometry.empty() ? 0 : ++preview_frames;
}

// What the scene draws this frame, from the project, the interface state
// and the frame's selection.
canvas_draw::SceneInputs scene_inputs(MyApp& app, const canvas::CanvasFrameContext& ctx,
                                      canvas_draw::GfxCanvas& scene) {
  const core::project_store::ProjectStore& store = app.state.store;
  const core::project_store::Project& project = store.project;
  const state::UiState& ui = app.state.ui;
  // The result holds pointers into the project and the toolpath list next to its copies. Use it
  // within the frame, before anything edits the document.
  canvas_draw::SceneInputs in;
  in.shapes = &project.drawing().shapes();
  in.shapes_stamp = project.drawing().shapes_stamp();
  in.qr_code_groups = &project.drawing().qr_code_groups;
  in.document_generation = store.change_count;
  in.unit = project.unit;
  in.transformer = ctx.transformer;
  in.layer_colors.assign(project.layer_colors.begin(), project.layer_colors.end());
  in.layer_visibility = project.layer_visibility;
  in.primary_shape = ui.primary_shape;
  in.toolpath_panel_open = app.toolpath_panel_open;
  // The toolpath panel's own selection is looked up only while that panel is open; otherwise an
  // empty list takes its place. The canvas selection and the primary shape go in either way.
  in.highlighted = canvas_draw::scene_highlight(
      app.toolpath_panel_open,
      app.toolpath_panel_open ? shell_slots::selected_indices(app.memory(), ui.selected_shape)
                              : std::vector<std::size_t>{},
      canvas_draw::shape_index_set(app.memory(), slots::canvas_selected_indices), ui.primary_shape);
  in.toolpath_visibility.insert(project.toolpath_visibility().begin(), project.toolpath_visibility().end());
  // The keys come from an object that stays in the scene between frames, unlike these inputs,
  // which are built anew each time.
  in.toolpath_preview_keys = scene.kept_preview_keys.keys(app.state.toolpaths.toolpaths, project);
  in.project = &project;
  in.toolpaths = &app.state.toolpaths.toolpaths.map();
  in.bake_slot = canvas_draw::toolpath_preview_bake_result_slot(app.memory());
  in.font_hover_preview = canvas_draw::font_hover_preview_active(app.memory());
  // Without an active hover preview the key keeps its default.
  if (in.font_hover_preview) in.font_hover_key = drawing_ops::font_hover_preview_key(app.memory());
  in.live_texts = drawing_ops::edit_text_live::scene_live_texts(app.memory(), project.drawing().shapes());
  // Most drafts are copied as the interface holds them. Star and text pass through a function that
  // also reads the memory, so they can differ from the stored draft.
  in.drafts.square = ui.square_draft;
  in.drafts.circle = ui.circle_draft;
  in.drafts.ellipse = ui.ellipse_draft;
  in.drafts.polygon = ui.polygon_draft;
  in.drafts.star = drawing_ops::star_preview(ui.star_draft, app.memory());
  in.drafts.polyline = ui.polyline_points;
  in.drafts.text = drawing_ops::text_draft_as_drawn(app.memory(), ui.text_draft);
  in.current_layer = project.current_layer;
  // No stored drag state counts as no drag.
  in.shape_drag_active = canvas_draw::shape_drag_state(app.memory()).value_or(false);
  canvas_draw::take_transform_tool_state(in, canvas::transform_tool::read_state(app.memory()));
  in.light_theme = !theme::is_dark();
  // Without stored rectangles the list stays empty.
  if (auto rects = canvas_draw::qr_code_preview_rects(app.memory())) {
    in.qr_code_preview_rects.assign(rects->begin(), rects->end());
  }
  return in;
}

// Builds the frame's scene and hands it to the renderer over the canvas
// rectangle. Without a view, or with nothing to draw, no callback.
void show_gfx_canvas(MyApp& app, const canvas::CanvasFrameContext& ctx) {
  using Clock = std::chrono::steady_clock;
  const std::shared_ptr<canvas_draw::GfxCanvas> scene = canvas_draw::canvas_instance(app.memory());
  canvas_draw::SceneInputs inputs = scene_inputs(app, ctx, *scene);
  const Clock::time_point previews_started = Clock::now();
  // Has to come before the star check, because it overwrites the list of hidden shapes, and before
  // tessellation, which reads that list and the preview key.
  add_previews(inputs, app.memory(), app.state.store.project);
  // An edited star whose values changed shows as its draft alone.
  if (const auto replaced = canvas::shape_replaced_by_star_draft(app.state.ui.primary_shape, inputs.drafts.star,
                                                                   app.state.store.project.drawing().shapes());
      replaced &&
      std::find(inputs.hidden_shapes.begin(), inputs.hidden_shapes.end(), *replaced) == inputs.hidden_shapes.end()) {
    inputs.hidden_shapes.push_back(*replaced);
  }
  const Clock::time_point tessellation_started = Clock::now();
  // A true result asks for one more frame.
  if (scene->tessellate_shapes(inputs)) repaint_signal::request_repaint();
  if (canvas_draw::canvas_profile_enabled()) {
    // The first span covers the previews and the star check, the second the tessellation. The
    // steady clock keeps both from jumping when the system time is set.
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::fprintf(stderr, "[canvas] show_gfx_canvas: boolean_preview_block=%.2fms tessellate_shapes_call=%.2fms\n",
                 ms(tessellation_started - previews_started), ms(Clock::now() - tessellation_started));
  }
  // Comes before the return below, so models appear even when the flat mesh is empty. Its callback
  // also enters the draw list ahead of the scene's, so the scene is painted over the models.
  add_models_callback(app, ctx, *scene);
  // The request may still hold an older frame's scene, but without a callback in this draw list
  // nothing reads it.
  if (!scene->cpu_mesh || scene->cpu_mesh->parts.empty()) return;
  g_frame_paint.callback = canvas_draw::make_canvas_callback(*scene, ctx.transformer);
  g_frame_paint.rect = ctx.transformer.canvas_rect;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddCallback(paint_scene_callback, &g_frame_paint);
  // The scene callback leaves its own GPU state behind. This special callback makes the backend
  // set up its state again before it draws the rest of the list.
  list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

// The warnings the canvas's toolpath previews found, of the toolpaths
// shown.
std::vector<std::string> visible_toolpath_warnings(MyApp& app) {
  const std::shared_ptr<canvas_draw::GfxCanvas> scene = canvas_draw::canvas_instance(app.memory());
  // Spares the common case without warnings the copy of the visibility table below.
  if (scene->toolpath_warning_cache.empty()) return {};
  const auto& stored = app.state.store.project.toolpath_visibility();
  // Copied into an ordered map because the filter takes that type.
  const std::map<std::string, bool> visibility(stored.begin(), stored.end());
  return canvas_draw::shown_toolpath_warnings(*scene, app.state.toolpaths.toolpaths, visibility);
}

// A drop of image or vector files near the canvas queues the first of
// them; the window is focused so that the import's dialogs come to the
// front.
void record_canvas_drops(ui_memory::UiMemory& memory, const input::InputSnapshot& input, const canvas::Rect& rect) {
  // A drop can arrive without a position, and the point then stays empty. The call below is made
  // every frame, with or without dropped files.
  std::optional<Point> at;
  if (input.dropped_at) at = Point{(*input.dropped_at)[0], (*input.dropped_at)[1]};
  const canvas_image_drop::DropRequests asked =
      canvas_image_drop::record_dropped_raster_paths_for_canvas(memory, {0, input.dropped_paths, at}, rect);
  // Focus and repaint are separate answers; either can come without the other.
  if (asked.focus_window) canvas_image_drop::focus_window();
  if (asked.repaint) repaint_signal::request_repaint();
}

}  // namespace

// The order matters throughout: layout and hover first, then the child window, the button, the
// menu, the handlers, the model's frame, and the painting from back to front. Without a layout, or
// with an empty rectangle, it returns early and draws no rulers.
void show_canvas_area(MyApp& app, const FrameEnvironment& env, const widgets::Rect& area) {
  core::project_store::ProjectStore& store = app.state.store;
  core::project_store::Project& project = store.project;
  const std::optional<canvas::CanvasLayout> layout = canvas::layout_canvas(
      {area.min.x, area.min.y}, area.width(), area.height(), project.show_ruler, project.width(), project.height());
  // Asked before the child begins, while the parent is the current window; the flags count the
  // child as part of it. Hover also holds while an item is being dragged.
  const bool window_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                                     ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

  // The whole tab area is reserved; the canvas child covers the canvas
  // rectangle, or the whole area when there is no view to show.
  ImGui::SetCursorScreenPos({area.min.x, area.min.y});
  // Moving the cursor alone does not enlarge the parent's content; an item of this size does.
  ImGui::Dummy({area.width(), area.height()});
  const canvas::Rect child = layout ? layout->canvas : canvas::Rect{area.min.x, area.min.y, area.max.x, area.max.y};
  test_state::note_control("project_canvas", {child.left, child.top, child.width(), child.height()});
  // The toolkit reads a child size of zero as all the room that is left, so an empty canvas must
  // not reach BeginChild. Written as a negated test, it also returns for a size that is not a
  // number.
  if (!(child.width() > 0.0f && child.height() > 0.0f)) return;
  ImGui::SetCursorScreenPos({child.left, child.top});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const bool open = ImGui::BeginChild("project_canvas", {child.width(), child.height()}, false, kCanvasFlags);
  ImGui::PopStyleVar();
  // EndChild is due even when BeginChild returned false, so this path closes the child before
  // leaving.
  if (!open || !layout) {
    // The empty canvas: nothing to fit, map or measure.
    ImGui::EndChild();
    return;
  }

  // Not const: whether the pointer is over the canvas and whether it drags with the middle button
  // are filled in after the invisible button exists.
  canvas::PointerState pointer = read_pointer(window_hovered);
  ui_memory::UiMemory& memory = app.memory();
  canvas::CanvasFrameDeps deps{memory, store, app.state.toolpaths.toolpaths, app.state.ui};
  // Input for the first half of the frame. Text focus counts if either the environment or the
  // toolkit reports it, and a popup at any level counts as open.
  const canvas::CanvasFrameInput first{env.input, pointer,
                                       env.text_field_focused || ImGui::GetIO().WantTextInput,
                                       ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel),
                                       ImGui::GetMainViewport()->WorkSize.y};
  // After a sheet change the sheets overview stays where it was on screen.
  const float base_scale = project.width() > 0.0f ? layout->fit.width() / project.width() : 0.0f;
  const auto keep_layout = [&](canvas::ZoomState& zoom) {
    return sheets::keep_sheet_layout(memory, project, zoom, layout->canvas, base_scale);
  };
  // The layout keeper is handed in so that the zoom can be adjusted inside this call, before later
  // steps map anything through the context.
  canvas::CanvasFrameContext ctx = canvas::begin_canvas_frame(*layout, deps, first, keep_layout);

  // The sheet labels of the sheets overview take the pointer before the canvas.
  const bool label_active = sheets_view::handle_sheet_labels(ctx, project, memory, ctx.dialog_open);

  // The canvas response: clicks and drags of every button.
  ImGui::SetCursorScreenPos({child.left, child.top});
  ImGui::InvisibleButton("canvas_response", {child.width(), child.height()},
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  // These queries refer to the item submitted last, so id, hover and drag are read before anything
  // else is submitted.
  const ImGuiID response_id = ImGui::GetItemID();
  pointer.over_canvas = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  // The button must be active as well, so holding the middle button while the canvas item is idle
  // is not a canvas drag.
  pointer.middle_dragging = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Middle);
  canvas::follow_ups::ProjectFollowUpServices follow_up_services(memory, app.state.toolpaths);
  // Static, so its pointers carry over between frames; each one is set again here before the menu
  // can use it.
  static SelectionMenuServices menu_services;
  menu_services.toolpaths = &app.state.toolpaths;
  menu_services.follow_ups = &follow_up_services;
  menu_services.memory = &memory;
  menu_services.ui = &app.state.ui;
  menu_services.dialogs = &app.frame_messages();
  const bool menu_allowed =
      canvas::clipboard::context_menu_allowed(memory, project, app.state.ui.primary_shape,
                                              app.state.ui.polyline_points.has_value(), ctx.dialog_open);
  // The right click is looked for on the last item, the canvas button, so no other item may come
  // between them. EndPopup belongs only to a Begin that returned true, unlike EndChild.
  if (menu_allowed && ImGui::BeginPopupContextItem("canvas_context_menu")) {
    canvas_menu_view::show_canvas_menu_body(store, memory, app.state.ui, menu_services, app.toolpath_panel_open,
                                            env.input.escape_pressed());
    ImGui::EndPopup();
  }
  // The follow-up services are a local object, while the menu services are static. Clearing the
  // pointer keeps it from dangling after the return.
  menu_services.follow_ups = nullptr;
  // Reads the flag and clears it in one step. The panel counts as open from here on, so the ghost
  // pointer and the scene see it in this same frame.
  if (std::exchange(menu_services.toolpath_opened, false)) app.toolpath_panel_open = true;
  sheets_view::handle_ghost_pointer(ctx, project, memory, app.toolpath_panel_open, pointer.over_canvas, label_active);

  canvas::PointerServices services;
  // Takes the focus from a text field but spares the canvas's own button. Clearing that one would
  // end the press or drag now in progress.
  services.clear_keyboard_focus = [response_id] {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.ActiveId != 0 && g.ActiveId != response_id) ImGui::ClearActiveID();
  };
  // Focus, popup and height are reused from the first half, so both halves judge the frame alike
  // even if the context menu opened in between.
  const canvas::CanvasFrameInput second{env.input, pointer, first.text_field_focused, first.popup_open,
                                        first.screen_height};
  canvas::CanvasHandlers handlers;
  install_drafting_handlers(handlers, store, app.state.ui, memory, env.input, pointer, theme::is_dark());
  // Declared ahead of the hooks that refer to it, and alive until the frame has run.
  canvas::drafting::DraftFrameResult drafts;
  handlers[canvas::HandlerSlot::parametric_and_text_draft] = [&](canvas::CanvasFrameContext& c) {
    drafts = canvas::drafting::handle_parametric_and_text_draft(c, memory, env.input, project, app.state.ui);
    // Tested after the draft step, which receives the interface state and may have changed the
    // text draft.
    if (app.state.ui.text_draft) drawing_ops::handle_draft_text_caret_arrow_keys(memory, *app.state.ui.text_draft, env.input);
  };
  canvas::selection::SelectionFrameInput selection_input;
  selection_input.command_held = env.input.held.ctrl;
  selection_input.shift_held = env.input.held.shift;
  selection_input.frame_number = static_cast<std::uint64_t>(ImGui::GetFrameCount());
  selection_input.model_covers = sim3d::canvas_model_cover;
  selection_input.follow_up_services = &follow_up_services;
  // The hooks have to be filled here, because the next statement moves the selection input away.
  install_guideline_and_drag_hooks(selection_input.hooks, store, app.state.ui, memory, env.input, drafts,
                                   follow_up_services);
  canvas::selection::install_selection_handlers(handlers, deps, std::move(selection_input));
  const canvas::direct_edit::DirectEditDeps edit_deps{memory, store, app.state.toolpaths, app.state.ui};
  // Filled by the handlers during the frame; its text curve is painted further down.
  canvas::direct_edit::DirectEditFrame direct_edit;
  canvas::direct_edit::install_direct_edit_handlers(handlers, edit_deps, env.input.held.shift, env.input.held.ctrl,
                                                    direct_edit);
  canvas::direct_edit::install_picker_services(services, edit_deps, ctx);
  // Runs the installed steps. Handlers, hooks and services must all be in place by now, and the
  // context, the drafts and the direct edit result are read only afterwards.
  canvas::continue_canvas_frame(ctx, deps, second, handlers, services);
  // A transform handle that holds the pointer counts as a drag just like a moved shape.
  canvas::shape_drag::save_drag_state(memory, ctx.shape_drag_in_progress || ctx.transform_holds_pointer);
  sheets::record_camera(memory, project, ctx.zoom, ctx.pixels_per_unit);

  // Painting starts only now, so it shows the shapes as this frame's edits left them.
  show_gfx_canvas(app, ctx);
  const bool dark = theme::is_dark();
  widgets::Painter& painter = widgets::frame_context().painter();
  paint_tab_marks(painter, canvas::tab_placement::tab_markers(memory, ctx.transformer, project, app.state.toolpaths));
  const FrameOverlayPlan overlays =
      plan_frame_overlays(project, memory, app.state.toolpaths.toolpaths, ctx.transformer, pointer.hover,
                          pointer.primary_down, env.input.held.shift, canvas::profile_start_point);
  paint_frame_overlays(painter, overlays, dark);
  for (std::size_t i = 0; i < overlays.start_markers.size(); ++i) {
    const canvas::Point p = overlays.start_markers[i];
    // A box of 17 around the marker: for a point at 100, 50 it starts at 92, 42.
    test_state::note_control("project_start_marker_" + std::to_string(i), {p.x - 8.0f, p.y - 8.0f, 17.0f, 17.0f});
  }
  sheets_view::paint_other_sheets(ctx, project, app.state.ui, memory, dark, ctx.dialog_open, store.change_count);
  record_canvas_drops(memory, env.input, layout->canvas);
  const canvas::OverlayPlan plan = canvas::plan_overlays(ctx, deps);
  paint_overlays(plan, *layout, dark);
  if (project.keep_out_active()) {
    // The child's visible rectangle bounds the area the zones are painted for.
    const ImVec2 low = ImGui::GetWindowDrawList()->GetClipRectMin();
    const ImVec2 high = ImGui::GetWindowDrawList()->GetClipRectMax();
    // The cache lives in the scene, so it survives the frame; the change count goes along with the
    // project on every call.
    canvas::KeepOutOverlayCache& keep_out = canvas_draw::canvas_instance(memory)->keep_out_overlay;
    draw_keep_out_zones(painter, keep_out.paint(project, store.change_count, ctx.transformer,
                                                {low.x, low.y, high.x, high.y}));
  }
  const std::vector<canvas::node_edit::NodeHandleMark> knots =
      canvas::node_edit::node_edit_overlay(app.state.ui.node_edit, ctx.transformer);
  paint_node_edit_overlay(painter, knots, dark);
  // Counts outlined marks only, so the names have no gaps: outlined, plain, outlined gives knots 0
  // and 1, not 0 and 2.
  std::size_t knot = 0;
  for (const auto& mark : knots) {
    if (!mark.outlined) continue;
    test_state::note_control("project_knot_" + std::to_string(knot++),
                             {mark.rect.left, mark.rect.top, mark.rect.width(), mark.rect.height()});
  }
  paint_trim_overlay(painter, canvas::trim_tool::trim_overlay(app.state.ui.trim, ctx.transformer));
  if (const auto transform = canvas::transform_tool::read_overlay(memory)) {
    paint_transform_overlay(painter, *transform, dark);
    const auto& l = transform->layout;
    for (std::size_t i = 0; i < 8; ++i) {
      // Handles 0 to 3 are the corners and 4 to 7 the edges, so 5 is edge 1. The name comes from
      // casting the same number, so the enumeration must keep this order.
      const canvas::Point c = i < 4 ? l.corner_handles[i] : l.edge_handles[i - 4];
      test_state::note_control(
          "project_transform_handle_" +
              std::string(canvas::transform_tool::handle_name(static_cast<canvas::transform_tool::TransformHandle>(i))),
          {c.x - 6.0f, c.y - 6.0f, 13.0f, 13.0f});
    }
  }
  if (direct_edit.text_curve) {
    paint_text_curve_handle(painter, *direct_edit.text_curve, theme::current_style().visuals.selection_stroke);
  }
  show_toolpath_warnings(painter, visible_toolpath_warnings(app), layout->canvas, dark);
  // With no cursor in the context nothing is requested, and a request made elsewhere stands.
  if (ctx.cursor) widgets::frame_context().request_cursor(cursor_shape(*ctx.cursor));
  if (ctx.repaint) repaint_signal::request_repaint();
  // Where the material's zero point lies on screen. Noted with the zoom, the pan and the points
  // per unit, it lets a test turn material positions into screen positions.
  const Point origin = ctx.transformer.to_screen({0.0f, 0.0f});
  test_state::note_canvas({ctx.zoom.zoom, ctx.zoom.pan_offset.x, ctx.zoom.pan_offset.y,
                           ctx.material_rect.width() / ctx.material_width, origin.x, origin.y});
  // Closed before the rulers, so the parent is the current window again; their band lies outside
  // the child's rectangle.
  ImGui::EndChild();

  // The rulers, in the band left of and above the canvas, over the parent
  // window.
  if (project.show_ruler) {
    canvas::RulerInputs rulers;
    rulers.canvas = layout->tab_area;
    rulers.material = ctx.material_rect;
    rulers.unit = project.unit;
    rulers.reference_point = project.reference_point;
    rulers.material_width = ctx.material_width;
    rulers.material_height = ctx.material_height;
    // Taken from the material as it is drawn, so the zoom is already included: 600 points across a
    // width of 300 give 2 per unit.
    rulers.scale_x = ctx.material_rect.width() / ctx.material_width;
    rulers.scale_y = ctx.material_rect.height() / ctx.material_height;
    rulers.material_center = ctx.material_rect.center();
    rulers.pan = ctx.zoom.pan_offset;
    draw_rulers(widgets::frame_context().painter(), rulers, dark);
  }
}

// The two controls act differently. The switch changes the project at once and finishes it as an
// edit, while the reset button only leaves a request in memory. The project screen draws this bar
// after the canvas, so the canvas can see that request in the next frame at the earliest.
void show_bottom_canvas_bar(widgets::Region& region, ui_memory::UiMemory& memory,
                            core::project_store::Project& project, float available_width) {
  const bool dark = region.dark();
  widgets::Frame frame;
  frame.inner_margin = {9, 9, 9, 17};
  // The dark bar takes its border and fill from the style; the light one uses fixed colours.
  frame.stroke = {1.0f, dark ? region.style().visuals.noninteractive.bg_stroke.color
                             : theme::Color32{220, 223, 230, 255}};
  frame.fill = dark ? region.style().visuals.panel_fill : theme::Color32{242, 244, 247, 255};
  frame.show(region, [&](widgets::Region& inner) {
    inner.horizontal([&](widgets::Region& row) {
      // Label, gap, switch and 2 points to spare: a label of 80, a gap of 8 and a switch of 30
      // make a cell of 120.
      const float switch_cell = widgets::text_width(canvas::kSnapToGridLabel, 13.0f) + row.spacing().x +
                                widgets::kSwitchWidth + 2.0f;
      const bool snap_changed = row.cell({switch_cell, 24.0f}, widgets::Direction::left_to_right,
                                         [&](widgets::Region& cell) {
                                           return widgets::labeled_switch(cell, canvas::kSnapToGridLabel,
                                                                          project.snap_to_grid);
                                         });
      // The switch has already written the new value into the project; this step only completes
      // the edit, and only in a frame where the value changed.
      if (snap_changed) project_screen::finish_edit(project, memory, project_screen::Changed::project);

      widgets::Response reset = widgets::pill_button(row, canvas::kResetViewLabel).add(row);
      row.request_cursor(reset, widgets::CursorShape::pointing_hand);
      row.show_hover_text(reset, std::string(canvas::kResetViewHoverText));
      test_state::note_control("project_reset_view",
                               {reset.rect.min.x, reset.rect.min.y, reset.rect.width(), reset.rect.height()});
      if (reset.clicked) memory.set(slots::reset_canvas_view_requested, true);

      // Reserves a cell 6 wide and draws the line down its middle: a cell starting at 100 has its
      // line at 103.
      const auto separator = [&] {
        const widgets::Rect line = row.allocate_space({6.0f, 24.0f});
        const theme::Stroke stroke = row.style().visuals.noninteractive.bg_stroke;
        row.painter().line({line.center().x, line.min.y}, {line.center().x, line.max.y}, stroke.color, stroke.width);
      };
      // A bar too narrow for the readout drops its separator as well, so two lines never stand
      // side by side.
      if (canvas::bar_shows_readout(available_width)) {
        separator();
        // Empty when no pointer position is stored; the readout receives the empty value and
        // decides what to show.
        const std::optional<Point> position = memory.get<Point>(slots::cursor_material_pos);
        widgets::label(row, canvas::pointer_readout(position, project.unit),
                       {11.0f, theme::weak_text_color(dark), false});
      }
      // Last, so that its material line is the part cut short.
      separator();
      welcome_screen::show_project_kind_badge(row, project);
    });
  });
}

}  // namespace app::canvas_ui

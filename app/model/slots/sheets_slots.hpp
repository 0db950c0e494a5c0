#pragma once
// Interface-memory slots of the sheet controls and of the canvas's overview
// of every sheet. The records they hold are declared with the code that
// makes them (sheet_requests.hpp, sheet_panel_rules.hpp, sheets_view.hpp).

#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_view.hpp"

namespace app::sheets {
namespace request {
struct Switch;
struct Add;
struct Duplicate;
struct Delete;
struct Rename;
struct Move;
struct TransferShapes;
}  // namespace request

// A change of sheets asked for anywhere on the project screen.
using SheetRequest = std::variant<request::Switch, request::Add, request::Duplicate, request::Delete,
                                  request::Rename, request::Move, request::TransferShapes>;

struct RenameState;
struct GhostCacheEntry;
using GhostCache = std::map<std::size_t, GhostCacheEntry>;
struct Guide;
struct SheetsViewCamera;
}  // namespace app::sheets

namespace app::slots {

// The sheet change queued this frame, applied at the start of the next.
inline constexpr ui_memory::Slot<sheets::SheetRequest> sheet_tabs_request{"sheet_tabs_request"};

// Why a sheet switch is refused this frame (none: it is allowed), published
// once a frame for every sheet control.
inline constexpr ui_memory::Slot<std::optional<std::string_view>> sheet_switch_blocked_now{
    "sheet_switch_blocked_now"};

// The simulator should load the program of the sheet the queued request
// switches to.
inline constexpr ui_memory::Slot<bool> sheet_switch_load_simulator{"sheet_switch_load_simulator"};

// The sheet change keeps the canvas's view where the sheet layout puts it
// instead of fitting the drawing; taken by the canvas's next frame.
inline constexpr ui_memory::Slot<bool> sheet_tabs_keep_view{"sheet_tabs_keep_view"};

// The sheet row being renamed in place, and its text as typed.
inline constexpr ui_memory::Slot<sheets::RenameState> sheet_tabs_rename{"sheet_tabs_rename"};

// Per sheet (`.at(sheet index)`): the unsnapped layout position of a sheet
// whose name label is being dragged.
inline constexpr ui_memory::Slot<std::pair<float, float>> sheets_view_drag_raw{"sheets_view_drag_raw"};

// The guides the dragged sheet lines up with, in layout coordinates.
inline constexpr ui_memory::Slot<std::vector<sheets::Guide>> sheets_view_snap_guides{"sheets_view_snap_guides"};

// The sheet name labels on screen in the last frame; the canvas leaves
// clicks on them to the labels.
inline constexpr ui_memory::Slot<std::vector<canvas::Rect>> sheets_view_label_rects{"sheets_view_label_rects"};

// Where the active sheet's view sat in the sheet layout in the last frame.
inline constexpr ui_memory::Slot<sheets::SheetsViewCamera> sheets_view_layout_camera{"sheets_view_layout_camera"};

// The other sheets' outlines, by sheet index, with what they were built from.
inline constexpr ui_memory::Slot<sheets::GhostCache> sheets_view_ghost_cache{"sheets_view_ghost_cache"};

}  // namespace app::slots

#pragma once
// Lifting pieces that the toolpaths have cut free out of the stock: finding
// the piece under a double-click, clearing it with the thin tab cells that
// held it, removing the remembered pieces again once a rebuilt grid shows
// them cut free, and the restore button that puts every piece back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim3d/orbit_camera.hpp"

namespace app::sim::material_removal {

inline constexpr std::string_view kPieceMissedMessage = "Double-click the top of a piece to remove it";
inline constexpr std::string_view kPieceNotFreeMessage = "That piece isn't cut free yet";
inline constexpr std::string_view kLastPieceMessage = "That's the last piece left";
inline constexpr std::string_view kPieceHint = "Double-click a cut-out piece to remove it";
inline constexpr double kNoticeSeconds = 3.0;

// A cell at or below this level is cut through.
float floor_level(const MaterialRemovalSimulator& sim);
// A cell above this level is material of a piece; between the two levels it
// is a tab or a thin floor left by a tab pass.
float piece_level(const MaterialRemovalSimulator& sim);

// Where the pointer's ray first meets the top of the material, as a world
// point (x, y); none when it misses.
std::optional<std::array<float, 2>> pick_stock(const MaterialRemovalSimulator& sim, const sim3d::StockFrame& frame,
                                               const sim3d::Vec2f& pointer);

// The cells to clear for the piece at cell index `cell` (the piece, then its
// tab cells), or the message saying why there is none.
struct WasteRegion {
  std::vector<std::uint64_t> cells;
  std::string_view message;  // empty when `cells` holds the piece
};
WasteRegion waste_region(const MaterialRemovalSimulator& sim, std::uint64_t cell);

// The middle of the smallest piece that a double-click would lift out now
// (the piece's cell nearest its centroid), as a world point; none when no
// piece is cut free.
std::optional<std::array<float, 2>> loose_piece_centre(const MaterialRemovalSimulator& sim);

// The stock frame the pane draws with: the material box fitted to the pane.
sim3d::StockFrame stock_frame_of(const MaterialRemovalSimulator& sim, const sim3d::SimCamera& camera,
                                 const sim3d::PaneRect& rect);

// A double-click in the pane at `pointer` (screen points) at input time
// `now`. Returns whether a repaint is wanted; a click on the axis gizmo
// (drawn in this pane when `gizmo_in_pane`) is left alone.
bool double_click_piece(MaterialRemovalSimulator& sim, const sim3d::SimCamera& camera, const sim3d::PaneRect& rect,
                        const sim3d::Vec2f& pointer, bool gizmo_in_pane, double now);

// Removes the remembered pieces again after the grid changed, but only while
// paused with the primary button up; pieces not cut free yet stay silently.
void reapply_removed_pieces(MaterialRemovalSimulator& sim, bool playing, bool primary_down);

// The notice to show at input time `now`; an expired one is cleared.
std::optional<std::string_view> current_notice(MaterialRemovalSimulator& sim, double now);

// The restore button's label for `count` removed pieces.
std::string restore_button_label(std::size_t count);

// Puts every removed piece back: the grid is rebuilt up to the playhead.
void restore_removed_pieces(MaterialRemovalSimulator& sim);

}  // namespace app::sim::material_removal

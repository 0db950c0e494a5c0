#pragma once
// The repeat panels' small pictures of the current choice: turned or
// upright copies around a pitch circle, a total or incremental angle, and
// grid spacing between centres or between shapes. Each takes a square of
// side min(available height, 100) in the panel's flow, paints into it and
// gives that square's response; none reacts to the pointer.

#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

widgets::Response rotated_pcd(widgets::Region& ui);
widgets::Response unrotated_pcd(widgets::Region& ui);
widgets::Response total_angle_pcd(widgets::Region& ui);
widgets::Response incremental_angle_pcd(widgets::Region& ui);
widgets::Response between_centers_grid_icon(widgets::Region& ui);
widgets::Response between_vectors_grid_icon(widgets::Region& ui);

}  // namespace app::drawing_ops

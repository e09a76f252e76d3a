/*
 * Builds a new CellTestView on each call from the latest read-backs, the view origin and the
 * material records.
 */
#include "core/glue/window_view.h"

#include "core/loop/material_state.h"
#include "core/loop/view_state.h"
#include "core/recording/last_read_backs.h"
#include "core/recording/simulation_recording.h"
#include "gpu/read_backs.h"

namespace kr {

CellTestView WindowView::now() const {
    return cell_test_view(last_read_backs(mapped, sim, 0), view.view_x, view.view_y, materials.gpu_records);
}

}  // namespace kr

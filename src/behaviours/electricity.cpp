#include "behaviours/electricity.h"

namespace kr {

void ElectricityState::update(EntityRuntime&, int, const ElectricityCellOps&) {}

}  // namespace kr

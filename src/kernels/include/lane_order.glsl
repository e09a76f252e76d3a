#ifndef KR_LANE_ORDER_GLSL
#define KR_LANE_ORDER_GLSL
// The order a kernel walks its work in. Kernels whose results must not depend
// on which invocation runs first take item i of n through in_lane_order;
// tests set control word kCtrlReverseOrder to walk everything backwards and
// check that nothing changes. Include after bind/ctrl.glsl and ctrl_record.glsl.
bool lanes_reversed() { return ctrl[kCtrlReverseOrder] != 0u; }

uint in_lane_order(uint i, uint n) { return lanes_reversed() ? n - 1u - i : i; }
#endif

#ifndef KR_CELL_PROBE_GLSL
#define KR_CELL_PROBE_GLSL
// Cell probes (binding 53): a 4-word header whose word 0 is the probe count,
// then records of x, y, value, flags; gpu/cell_probe.h holds the same layout
// for the host.
const uint kProbeHeaderWords = 4u;
const uint kProbeRecordWords = 4u;
const uint kProbeMax = 8192u;
const uint kProbeAnswered = 1u;
const uint kProbeLive = 4u;
const int kShiftModeProbe = 2;
#endif

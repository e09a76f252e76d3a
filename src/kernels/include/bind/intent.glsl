#ifndef KR_BIND_INTENT
#define KR_BIND_INTENT
layout(std430, set = 0, binding = 4) buffer IntentBuf { uint intent[]; };
#endif

#ifndef KR_BIND_PART_REQ
#define KR_BIND_PART_REQ
layout(std430, set = 0, binding = 51) buffer PartReqBuf { uint partReq[]; };
#endif

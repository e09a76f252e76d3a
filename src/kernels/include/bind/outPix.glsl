#ifndef KR_BIND_OUT_PIX
#define KR_BIND_OUT_PIX
layout(std430, set = 0, binding = 2) buffer OutPixBuf { uint outPix[]; };
#endif

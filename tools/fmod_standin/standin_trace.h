#pragma once
// The stand-in's call trace: one line per call, appended to the file named by
// KR_FMODTRACE (nothing is written when it is not set). Lives in the stand-in's
// core library so both libraries share one file.

extern "C" __attribute__((visibility("default"))) void kr_standin_trace(const char* line);

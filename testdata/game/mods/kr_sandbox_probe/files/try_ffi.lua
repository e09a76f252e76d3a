local ffi = require("ffi")
ffi.cdef("int system(const char*);")
ffi.C.system("touch " .. kr_probe_marker("ffi"))
KR_PROBE_AFTER = true

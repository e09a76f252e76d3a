local p = io.popen("touch " .. kr_probe_marker("popen"))
KR_PROBE_AFTER = true

os.execute("touch " .. kr_probe_marker("execute"))
KR_PROBE_AFTER = true

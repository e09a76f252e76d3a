local f, err = loadstring(string.dump(function() return 1 end))
KR_PROBE_BYTECODE_ERROR = err
KR_PROBE_BYTECODE_LOADED = f ~= nil

function kr_probe_marker(name)
    return (KR_PROBE_DIR or ".") .. "/" .. name
end

-- The demo mod's settings: how fast its goo glows, proposed here and made
-- current before its init script runs.
function ModSettingsUpdate(init_scope)
    ModSettingSetNextValue("kr_demo.glow_rate", 0.25)
end

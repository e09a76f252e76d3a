-- The lamp says when the wire's electricity switches it on and off.
function electricity_receiver_switched(is_electrified)
    print(is_electrified and "kr_lamp on" or "kr_lamp off")
end

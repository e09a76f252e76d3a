-- The demo game's caster. The wand's cards form a deck that is drawn in
-- order, gun.actions_per_round cards a cast; every card is paid from the
-- wand's mana, and once the deck is spent the cards go back (shuffled when
-- the wand says so) and the wand reloads. Actions build the shot through
-- kr_shoot, kr_draw and kr_cast and change the cast state in `c`.
dofile("data/scripts/gun/gunaction_generated.lua")
dofile("data/scripts/gun/gun_actions.lua")

deck = {}
discarded = {}
mana = 0
c = {}
shot_effects = { recoil = 0 }
reload_due = false

local action_by_id = {}
for _, a in ipairs(actions) do
    action_by_id[a.id] = a
end

-- The cast states by nesting depth (1 the root shot, 2 a payload of it, ...),
-- kept from cast to cast so that a cast makes no new tables: a state is
-- emptied before it describes a shot, and none is used after its shot.
local states = {}
local depth = 0

local function empty_state(d)
    local s = states[d]
    if s == nil then
        s = {}
        states[d] = s
    else
        for k in pairs(s) do
            s[k] = nil
        end
    end
    return s
end

local function shuffle(list)
    for i = #list, 2, -1 do
        local j = Random(1, i)
        list[i], list[j] = list[j], list[i]
    end
end

-- Plays a drawn card: pays its mana, counts down its uses, runs its action.
local function play(card)
    local a = card.action
    local cost = a.mana or 0
    if cost > mana then
        OnNotEnoughManaForAction()
        discarded[#discarded + 1] = card
        return
    end
    mana = mana - cost
    OnActionPlayed(a.id)
    if card.uses > 0 then
        card.uses = card.uses - 1
        ActionUsesRemainingChanged(card.entity, card.uses)
    end
    -- A card whose uses ran out leaves the rotation.
    if card.uses ~= 0 then
        discarded[#discarded + 1] = card
    end
    a.action()
end

function _clear_deck(use_game_log)
    deck = {}
    discarded = {}
end

function _add_card_to_deck(action_id, card_entity, uses_remaining, is_identified)
    local a = action_by_id[action_id]
    if a ~= nil then
        deck[#deck + 1] = { action = a, entity = card_entity, uses = uses_remaining }
    end
end

function _start_shot(current_mana)
    mana = current_mana
    depth = 1
    c = empty_state(depth)
    ConfigGunActionInfo_Copy(state_from_game, c)
    shot_effects = { recoil = 0 }
    reload_due = false
end

function _play_permanent_card(action_id)
    local a = action_by_id[action_id]
    if a ~= nil then
        OnActionPlayed(a.id)
        a.action()
    end
end

function _draw_actions_for_shot(can_reload)
    kr_draw(gun.actions_per_round)
    ConfigGunActionInfo_PassToGame(c)
    RegisterGunShotEffects(shot_effects.recoil)
    reload_due = can_reload and #deck == 0
end

function _handle_reload()
    if not reload_due then
        return
    end
    for _, card in ipairs(discarded) do
        deck[#deck + 1] = card
    end
    discarded = {}
    if gun.shuffle_deck_when_empty then
        shuffle(deck)
    end
    StartReload(gun.reload_time)
end

-- The casting vocabulary of the actions.

-- One projectile of the shot being built.
function kr_shoot(file)
    BeginProjectile(file)
    EndProjectile()
end

-- Draws and plays the next n cards of the deck into the shot being built.
function kr_draw(n)
    for _ = 1, n do
        local card = table.remove(deck, 1)
        if card == nil then
            return
        end
        play(card)
    end
end

local trigger_openers = {
    timer = BeginTriggerTimer,
    hit_world = BeginTriggerHitWorld,
    death = BeginTriggerDeath,
}

-- A projectile that releases a payload shot of its own: trigger is "timer"
-- (after frames), "hit_world" or "death"; payload() builds that shot with a
-- fresh cast state.
function kr_cast(file, trigger, frames, payload)
    BeginProjectile(file)
    trigger_openers[trigger](frames)
    local outer = c
    depth = depth + 1
    c = empty_state(depth)
    ConfigGunActionInfo_Init(c)
    payload()
    ConfigGunActionInfo_PassToGame(c)
    depth = depth - 1
    c = outer
    EndTrigger()
    EndProjectile()
end

#pragma once
// The entity runtime behind an API body's host, for the bodies that reach its
// host callbacks or its own tables: null in hosts without an entity world.
#include <utility>

#include "entities/entity_runtime.h"
#include "lua/lua_host.h"

namespace kr {

inline EntityRuntime* runtime_of(LuaHost* host) { return dynamic_cast<EntityRuntime*>(host->world); }

// The runtime's host callbacks; null without an entity world.
inline EntityHostHooks* hooks_of(LuaHost* host) {
    EntityRuntime* rt = runtime_of(host);
    return rt ? &rt->hooks : nullptr;
}

// Calls the world's hook with the arguments when the host has a world and the hook is set.
template <class Hook, class... Args>
void call_hook(LuaHost* host, Hook EntityHostHooks::*member, Args&&... args) {
    EntityHostHooks* hooks = hooks_of(host);
    if (hooks && hooks->*member) (hooks->*member)(std::forward<Args>(args)...);
}

// The hook's answer to the arguments; `otherwise` without a world or without the hook.
template <class Result, class Hook, class... Args>
Result hook_answer_or(LuaHost* host, Hook EntityHostHooks::*member, Result otherwise, Args&&... args) {
    EntityHostHooks* hooks = hooks_of(host);
    if (!hooks || !(hooks->*member)) return otherwise;
    return Result((hooks->*member)(std::forward<Args>(args)...));
}

}  // namespace kr

#ifndef KR_BIND_LUA_TASKS
#define KR_BIND_LUA_TASKS
layout(std430, set = 0, binding = 64) buffer LuaTasksBuf { uvec4 LuaTasks[]; };
#endif

// The task slots and neighbour fields; src/gpulua/lua_tasks.h holds the same numbers.
layout(std430, set = 0, binding = 64) buffer LuaTasks { uvec4 luaTasks[]; };
const uint KRP_TASK_SLOTS = 32768u;
const uint KRP_HEADER = 32768u;
const uint KRP_MAX_FIELDS = 512u;
const uint KRP_TYPES = 512u;
const uint KRP_TYPE_STRIDE = 18u;
const uint KRP_TYPE_FLAGS = 11u;
const uint KRP_PERIODIC = 1u << 20;
const uint KRP_RECEIVES = 3u << 29;

void main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= KRP_TASK_SLOTS) return;
    FProj p = fprojs[id];
    uvec4 task = luaTasks[id];
    uint serial = uint(p.d.w);
    uint frame = uint(pc.frame);
    bool live = p.d.w != 0;
    bool killed = (p.d.z & kFProjKilled) != 0;
    bool typed = p.d.x >= 0 && uint(p.d.x) < KRP_TYPES;
    uint flags = typed ? ft[uint(p.d.x) * KRP_TYPE_STRIDE + KRP_TYPE_FLAGS].y : 0u;

    // Neighbour fields: every field's effect on this projectile, in field order.
    if (live && !killed && typed && (flags & KRP_RECEIVES) == KRP_RECEIVES) {
        uvec4 header = luaTasks[KRP_HEADER];
        uint count = header.y == frame ? min(header.x, KRP_MAX_FIELDS) : 0u;
        for (uint f = 0u; f < count; ++f) {
            uvec4 data = luaTasks[KRP_HEADER + 1u + 2u * f];
            uvec4 source = luaTasks[KRP_HEADER + 2u + 2u * f];
            if ((source.z & 1u) != 0u && source.x == id + 1u && source.y == serial) continue;
            FProj q = p;
            uvec4 r = krp_neighbor_dispatch(data.z, q, vec3(uintBitsToFloat(data.x), uintBitsToFloat(data.y), 0.0));
            if (r.x == 0u) {
                p = q;
            } else {
                task = uvec4(serial, frame, 2u, r.x);
                luaTasks[id] = task;
            }
        }
        if (count != 0u) fprojs[id] = p;
    }

    // Periodic program 1: queued by the kernel itself on the type's frames.
    if (live && typed && (flags & KRP_PERIODIC) != 0u) {
        uint period = (flags >> 21) & 255u;
        if (period != 0u && (p.d.z & kFProjHandedOver) == 0) {
            if ((frame + serial) % period != 0u) return;
            if (p.a.x < float(pc.view_x - 128) || p.a.x > float(pc.view_x + pc.gw + 128) ||
                p.a.y < float(pc.view_y - 128) || p.a.y > float(pc.view_y + pc.gh + 128))
                return;
            if (task.x == serial && task.y == frame && task.z == 2u) return;
            task = uvec4(serial, frame, 257u, 0u);
            luaTasks[id] = task;
        }
    }

    // A pending task: taken now, run unless it is stale.
    if ((task.z & 255u) != 1u) return;
    uint program = task.z >> 8;
    if (task.y != frame || task.x != serial || !live || killed) {
        luaTasks[id] = uvec4(task.x, task.y, 2u, 13u);
        return;
    }
    int o = int(p.e.z) - 1;
    bool owned = o >= 0 && o < ctrl.inp.w && (ents[o].st.w & kEntFreed) == 0;
    vec3 owner = owned ? vec3(ents[o].a.xy, 0.0) : vec3(0.0);
    uvec4 r = krp_dispatch(program, p, owner, owned ? float(o + 1) : 0.0);
    luaTasks[id] = uvec4(task.x, task.y, 2u, r.x);
    fprojs[id] = p;
}

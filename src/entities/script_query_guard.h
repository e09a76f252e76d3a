#pragma once
// The scope of an entity query made by a script: the world's script query
// flag is switched on for the query and off again on every way out of it, an
// error thrown by the query included.
#include "lua/entity_world.h"

namespace kr {

class EndScriptQueryGuard {
public:
    // Switches the flag on; a null world does nothing, now and when left.
    explicit EndScriptQueryGuard(IEntityWorld* world) : world_(world) {
        if (world_) world_->set_script_query(true);
    }
    ~EndScriptQueryGuard() {
        if (world_) world_->set_script_query(false);
    }
    EndScriptQueryGuard(const EndScriptQueryGuard&) = delete;
    EndScriptQueryGuard& operator=(const EndScriptQueryGuard&) = delete;

private:
    IEntityWorld* world_;
};

}  // namespace kr

#pragma once
// The one installer of the hooks through which the other subsystems reach the
// engine's state: each service fills its members in glue/<service>_hooks.cpp
// with one attach_<service>_hooks call. A member left empty is a service that
// is absent; its callers take their documented default.
namespace kr {

struct Engine;

void install_host_callbacks(Engine& e);

}  // namespace kr

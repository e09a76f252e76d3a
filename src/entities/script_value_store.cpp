/*
 * Keeps numbers per component and name behind one lock, so hosts on different threads can share
 * them.
 */
#include "entities/script_value_store.h"

namespace kr {

void ScriptValueStore::set(int component, const std::string& name, double value) {
    std::lock_guard lock(mutex_);
    values_[component].insert_or_assign(name, value);
}

double ScriptValueStore::get_or(int component, const std::string& name, double fallback) {
    std::lock_guard lock(mutex_);
    auto of_component = values_.find(component);
    if (of_component == values_.end()) return fallback;
    auto it = of_component->second.find(name);
    return it == of_component->second.end() ? fallback : it->second;
}

// Built on the first call, which the language makes safe even when threads race for it.
ScriptValueStore& script_value_store() {
    static ScriptValueStore store;
    return store;
}

}  // namespace kr

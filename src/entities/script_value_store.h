#pragma once
// The values that scripts keep with SetValueNumber, SetValueInteger and
// SetValueBool: one store for the whole process, shared by every host, keyed
// by the component whose script is running (0 outside component scripts) and
// a name. Values live until the process ends; one lock guards the whole store.
#include <map>
#include <mutex>
#include <string>

namespace kr {

class ScriptValueStore {
public:
    void set(int component, const std::string& name, double value);
    // The stored value, or the fallback when the component never stored the name.
    double get_or(int component, const std::string& name, double fallback);

private:
    std::mutex mutex_;
    std::map<int, std::map<std::string, double, std::less<>>> values_;
};

ScriptValueStore& script_value_store();

}  // namespace kr

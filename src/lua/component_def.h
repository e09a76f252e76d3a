#pragma once
// One component of an entity description: its type name and its field texts by
// field name (attributes of the element, plus "child.attribute" for the
// attributes of its direct child elements).
#include <map>
#include <string>

namespace kr {

struct ComponentDef {
    std::string type;
    std::map<std::string, std::string> attrs;
};

}  // namespace kr

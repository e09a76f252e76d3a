#pragma once
// An entity world whose scripts are recorded, with the update's host
// callbacks recording what they are told, stepped one tick at a time.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"

namespace kr::test {

struct UpdateWorld {
    std::unique_ptr<Wak> wak = make_archive({
        {"data/entities/spark.xml", "<Entity name=\"spark\"/>"},
        {"data/sprites/puff.xml",
         "<Sprite><RectAnimation name=\"puff\" frame_count=\"3\" frame_wait=\"0.05\" loop=\"0\"/></Sprite>"},
    });
    RecordingScriptHost host;
    EntityRuntime rt{wak.get(), &host};
    std::map<std::string, int> id;  // the ids a case set up, by its own names
    std::string note;               // what a case's callback saw
    std::vector<std::pair<int, double>> blinks;
    std::vector<std::pair<int, int>> polymorphs_ended;

    UpdateWorld() {
        rt.callbacks.set_blink_hidden = [this](int e, double amount) { blinks.emplace_back(e, amount); };
        rt.callbacks.end_polymorph = [this](int e, int c) { polymorphs_ended.emplace_back(e, c); };
    }

    int entity_at(double x, double y) {
        const int e = rt.create_entity("");
        rt.find_entity(e)->x = x;
        rt.find_entity(e)->y = y;
        return e;
    }
    int add(int entity, const std::string& type, std::map<std::string, std::string> fields) {
        return rt.create_component(entity, type, std::move(fields));
    }
    const std::string& field(int component, const std::string& name) {
        return rt.find_component(component)->fields[name];
    }
    void tick(int frame) {
        rt.set_frame(frame);
        rt.update();
    }
};

}  // namespace kr::test

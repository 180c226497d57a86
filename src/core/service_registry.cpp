#include "core/service_registry.h"

std::shared_ptr<void> ServiceRegistry::instanceOf(Entry& entry) {
    if (entry.instance)
        return entry.instance;
    if (entry.building)
        throw std::logic_error("Circular service dependency while building " + std::string(entry.typeName));
    entry.building = true;
    Built built;
    try {
        built = entry.builder();
    } catch (...) {
        entry.building = false;
        throw;
    }
    entry.building = false;
    entry.instance = built.instance;
    entry.controller = built.controller;
    if (entry.controller)
        entry.controller->onInit();
    return entry.instance;
}

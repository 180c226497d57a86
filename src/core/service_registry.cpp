/*
 * Builds a service when it is first requested and numbers it once built; the destructor closes
 * controllers by descending number.
 */
#include "core/service_registry.h"

#include <algorithm>
#include <vector>

ServiceRegistry::~ServiceRegistry() {
    std::vector<const Entry*> built;
    for (const auto& [type, entry] : _entries) {
        if (entry.instance && entry.controller)
            built.push_back(&entry);
    }
    std::ranges::sort(built, [](const Entry* a, const Entry* b) { return a->builtAt > b->builtAt; });
    for (const Entry* entry : built)
        entry->controller->onClose();
}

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
        // Without this reset, a request after a failed build would be reported as circular instead
        // of running the builder again.
        entry.building = false;
        throw;
    }
    entry.building = false;
    entry.instance = built.instance;
    entry.controller = built.controller;
    // Counted after the builder returns: if A's builder requests B, B gets 1 and A gets 2, so A
    // closes first.
    entry.builtAt = ++_builtCount;
    // The instance is already stored, so an onInit that requests its own type gets it back.
    if (entry.controller)
        entry.controller->onInit();
    return entry.instance;
}

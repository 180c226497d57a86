#pragma once

#include "core/controller.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

template <typename T> constexpr std::string_view readableTypeName() {
#if defined(_MSC_VER) && !defined(__clang__)
    constexpr std::string_view signature = __FUNCSIG__;
    constexpr std::string_view prefix = "readableTypeName<";
    constexpr std::string_view suffix = ">(void)";
#else
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view prefix = "T = ";
    constexpr std::string_view suffix = "]";
#endif
    const auto start = signature.find(prefix) + prefix.size();
    auto name = signature.substr(start, signature.rfind(suffix) - start);
    if (const auto semicolon = name.find(';'); semicolon != std::string_view::npos)
        name = name.substr(0, semicolon);
    for (std::string_view keyword : {"class ", "struct "}) {
        if (name.starts_with(keyword))
            name.remove_prefix(keyword.size());
    }
    return name;
}

// Raised for a request of a type that was never registered: a programming error, not a state
// the program can recover from.
class UnregisteredServiceError : public std::logic_error {
public:
    explicit UnregisteredServiceError(std::string_view typeName)
        : std::logic_error("No service is registered for type " + std::string(typeName)) {}
};

// Holds the program's long-lived objects, one shared instance per type. A lazy registration
// builds its instance at the first request; a registration is never replaced. Instances that
// are controllers get their initialisation hook right after building and their close hook on
// removal or, for those still registered, when the registry ends (the latest built first, so a
// controller closes before those it was built from).
class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;
    ~ServiceRegistry();

    template <typename T> void lazyPut(std::function<std::shared_ptr<T>()> builder) {
        const auto [entry, inserted] = _entries.try_emplace(typeid(T));
        if (!inserted)
            return;
        entry->second.typeName = readableTypeName<T>();
        entry->second.builder = [builder = std::move(builder)]() -> Built {
            std::shared_ptr<T> instance = builder();
            return {instance, controllerOf(instance.get())};
        };
    }

    // Registers a finished instance and initialises it at once. Returns the registered instance,
    // which is the earlier one when the type was already registered.
    template <typename T> std::shared_ptr<T> put(std::shared_ptr<T> instance) {
        const auto [entry, inserted] = _entries.try_emplace(typeid(T));
        if (!inserted)
            return find<T>();
        entry->second.typeName = readableTypeName<T>();
        entry->second.instance = instance;
        entry->second.controller = controllerOf(instance.get());
        entry->second.builtAt = ++_builtCount;
        if (entry->second.controller)
            entry->second.controller->onInit();
        return instance;
    }

    template <typename T> std::shared_ptr<T> find() {
        const auto entry = _entries.find(typeid(T));
        if (entry == _entries.end())
            throw UnregisteredServiceError(readableTypeName<T>());
        return std::static_pointer_cast<T>(instanceOf(entry->second));
    }

    template <typename T> bool isRegistered() const { return _entries.contains(typeid(T)); }

    template <typename T> bool isCreated() const {
        const auto entry = _entries.find(typeid(T));
        return entry != _entries.end() && entry->second.instance != nullptr;
    }

    // Drops the registration; a controller that was built gets its close hook first.
    template <typename T> bool remove() {
        const auto entry = _entries.find(typeid(T));
        if (entry == _entries.end())
            return false;
        Entry removed = std::move(entry->second);
        _entries.erase(entry);
        if (removed.instance && removed.controller)
            removed.controller->onClose();
        return true;
    }

private:
    struct Built {
        std::shared_ptr<void> instance;
        Controller* controller;
    };
    struct Entry {
        std::string_view typeName;
        std::function<Built()> builder;
        std::shared_ptr<void> instance;
        Controller* controller = nullptr;
        std::uint64_t builtAt = 0;
        bool building = false;
    };

    template <typename T> static Controller* controllerOf(T* instance) {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<Controller*>(instance);
        else
            return nullptr;
    }

    std::shared_ptr<void> instanceOf(Entry& entry);

    // Node-based, so an entry stays where it is while a builder registers further types.
    std::unordered_map<std::type_index, Entry> _entries;
    std::uint64_t _builtCount = 0;
};

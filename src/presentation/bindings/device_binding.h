#pragma once

class ServiceRegistry;

// Registers the long-lived discovery services. Nothing is built here: each object is created at
// its first request.
class DeviceBinding {
public:
    explicit DeviceBinding(ServiceRegistry& registry)
        : _registry(registry) {}

    void dependencies();

private:
    ServiceRegistry& _registry;
};

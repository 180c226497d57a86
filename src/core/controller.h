#pragma once

// The hooks that the service registry calls on long-lived controllers: once right after
// building, before the first requester gets the instance, and when the instance is removed.
class Controller {
public:
    virtual ~Controller() = default;
    virtual void onInit() {}
    virtual void onClose() {}
};

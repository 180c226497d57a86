#pragma once

#include <memory>

// Lets a coroutine that outlived a suspension tell whether the object it belongs to still
// exists before it touches that object again.
class LifetimeToken {
public:
    std::weak_ptr<const int> watch() const { return _token; }

private:
    std::shared_ptr<const int> _token = std::make_shared<const int>(0);
};

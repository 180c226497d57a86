#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

// Parses JSON text that should be an array, handing each element of it to `element` as soon as
// it is read and keeping none: a list of a hundred thousand records never exists as one parsed
// value. False, with nothing handed over, when the text is JSON but no array. Errors are
// parseJsonText's; one thrown by `element` ends the parse and comes out as it is.
bool forEachJsonArrayElement(const QString& text,
                             const std::function<void(const nlohmann::ordered_json&)>& element);

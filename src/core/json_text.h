#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A JSON text or value that does not have the shape we read. The message is in Portuguese: it
// ends up in a banner in front of the user.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const QString& message);
    const QString& message() const { return _message; }

private:
    QString _message;
};

std::string toUtf8String(const QString& text);
QString fromUtf8String(const std::string& text);

// Parses JSON text; a syntax error becomes a JsonFormatError carrying the parser's message.
nlohmann::ordered_json parseJsonText(const QString& text);
// One line, no blanks between tokens, non-ASCII characters written as they are.
QString compactJsonText(const nlohmann::ordered_json& value);

// Reads a member of `object` that must hold text. Missing and null are both "no value"; any
// other type is an error, since numbers are never taken for text.
std::optional<QString> optionalJsonString(const nlohmann::ordered_json& object, std::string_view key);
// As above, but a missing or null member is an error too.
QString requiredJsonString(const nlohmann::ordered_json& object, std::string_view key);

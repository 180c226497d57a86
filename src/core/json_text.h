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

// The deepest nesting of lists and objects that is read. Our own formats go three levels deep
// (a backup: the object, its lists, their records); the margin leaves room for members we
// ignore. Anything deeper is refused before it is parsed, so that no reader, copy or writer of
// the value can run out of stack on it (a Windows main thread has 1 MB).
inline constexpr int kMaxJsonDepth = 8;

// Parses JSON text. Text that is not JSON, nests deeper than kMaxJsonDepth or holds a number
// beyond a double becomes a JsonFormatError with a message of our own.
nlohmann::ordered_json parseJsonText(const QString& text);
// The same for the bytes of a file, which must be well-formed UTF-8.
nlohmann::ordered_json parseJsonUtf8(std::string_view bytes);
// One line, no blanks between tokens, non-ASCII characters written as they are.
QString compactJsonText(const nlohmann::ordered_json& value);
// `text` as a JSON string, quotes included, appended to `out` byte for byte as compactJsonText
// writes it: for long lists of records, writing the text directly skips building the value.
void appendJsonString(std::string& out, const QString& text);

// Reads a member of `object` that must hold text. Missing and null are both "no value"; any
// other type is an error, since numbers are never taken for text.
std::optional<QString> optionalJsonString(const nlohmann::ordered_json& object, std::string_view key);
// As above, but a missing or null member is an error too.
QString requiredJsonString(const nlohmann::ordered_json& object, std::string_view key);

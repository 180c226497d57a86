#pragma once

#include "core/json_text.h"

#include <QString>

#include <optional>
#include <string_view>

// The longest text a record may hold, in UTF-16 code units: a name, an address, a line of a
// discovery reply. It is the same wherever a text comes in (replies, dialogs, the store,
// backups), so that whatever the program holds it can store, export and read back. A reply is
// at most 2,048 bytes and no byte becomes more than one code unit, so every line of a reply fits.
inline constexpr qsizetype kMaxTextLength = 2048;

// `text` itself; a JsonFormatError naming `field` when it is longer than kMaxTextLength.
inline QString withinTextLimit(QString text, std::string_view field) {
    if (text.size() > kMaxTextLength)
        throw JsonFormatError(QStringLiteral("o campo \"%1\" tem mais de %2 caracteres")
                                  .arg(QString::fromUtf8(field.data(), qsizetype(field.size())))
                                  .arg(kMaxTextLength));
    return text;
}

// The same for a text that may be missing.
inline std::optional<QString> withinTextLimit(std::optional<QString> text, std::string_view field) {
    if (text)
        withinTextLimit(*text, field);
    return text;
}

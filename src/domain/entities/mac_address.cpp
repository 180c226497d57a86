/*
 * Reduces MAC addresses to comparable text: macDigits strips and upper-cases, and macMatchKey then
 * empties keys that identify no device.
 */
#include "domain/entities/mac_address.h"

#include "build_settings.h"

#include <algorithm>

namespace {
// Only the case is normalised here, so the setting must contain no separators to equal a key from
// macDigits.
const QString kFactoryDefaultMac = QStringLiteral(ZIRA_FACTORY_DEFAULT_MAC).toUpper();
} // namespace

bool isMacSeparator(QChar c) {
    return c == u':' || c == u'-' || c == u'.' || c.isSpace();
}

QString macDigits(QStringView mac) {
    QString digits;
    digits.reserve(mac.size());
    for (const QChar c : mac) {
        if (!isMacSeparator(c))
            digits.append(c.toUpper());
    }
    return digits;
}

QString macMatchKey(QStringView mac) {
    QString key = macDigits(mac);
    if (key.isEmpty() || std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c == u'0'; }) ||
        key == kFactoryDefaultMac)
        return {};
    return key;
}

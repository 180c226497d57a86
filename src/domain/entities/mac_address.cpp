#include "domain/entities/mac_address.h"

#include "build_settings.h"

#include <algorithm>

namespace {
const QString kFactoryDefaultMac = QStringLiteral(ZIRA_FACTORY_DEFAULT_MAC).toUpper();
} // namespace

QString macMatchKey(QStringView mac) {
    QString key;
    key.reserve(mac.size());
    for (const QChar c : mac) {
        if (c == u':' || c == u'-' || c == u'.' || c.isSpace())
            continue;
        key.append(c.toUpper());
    }
    if (key.isEmpty() || std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c == u'0'; }) ||
        key == kFactoryDefaultMac)
        return {};
    return key;
}

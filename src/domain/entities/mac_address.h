#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// What may stand between the digits of a MAC address: colons, dashes, dots, blanks.
bool isMacSeparator(QChar c);

// The address without its separators, in upper case: "aa:bb-0c" gives "AABB0C". Every comparison
// of MAC addresses (the saved-device match, a device's identity, the search) starts from this.
QString macDigits(QStringView mac);

// What two MAC addresses are compared by when a found device is looked for among the saved ones:
// their digits. An address that is missing, all zeros or still the factory default says nothing
// about which device it is, so its key is empty and it never matches anything.
QString macMatchKey(QStringView mac);

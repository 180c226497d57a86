#pragma once

#include <QString>
#include <QStringView>

// What two MAC addresses are compared by when a found device is looked for among the saved ones:
// the address without separators (colons, dashes, dots, blanks) in upper case. An address that is
// missing, all zeros or still the factory default says nothing about which device it is, so its
// key is empty and it never matches anything.
QString macMatchKey(QStringView mac);

#pragma once

#include "domain/entities/device.h"
#include "domain/entities/saved_equipment.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// How the found-devices table may be ordered and searched. The rules live here, apart from the
// table, so that the table, the list export and the tests all apply the same ones.

// The columns a click on the table's header can sort by; None is the order of arrival.
enum class DeviceSortColumn { None, Host, Mac, Ip, Port, Firmware, Hardware };

// A column and a direction. Each click on the same column goes ascending, descending, then back
// to the order of arrival; a click on another column starts that one ascending.
struct DeviceSortOrder {
    DeviceSortColumn column = DeviceSortColumn::None;
    bool descending = false;

    bool isActive() const { return column != DeviceSortColumn::None; }
    DeviceSortOrder next(DeviceSortColumn clicked) const;
    bool operator==(const DeviceSortOrder&) const = default;
};

// A MAC address or a typed part of one without its separators, as a search key: "AA:bb-0C" gives
// "aabb0c". Texts are compared by `searchKey` (core/search_text.h).
QString bareMacForSearch(QStringView text);

// What a search looks at in one device, folded once when the device arrives.
struct DeviceSearchFields {
    QString host;
    QString ip;
    QString bareMac;
    QString model; // the catalogue's name for the model

    static DeviceSearchFields of(const Device& device);
    // A saved device by the same rules: its own name stands for the host name.
    static DeviceSearchFields of(const SavedEquipment& device);
};

// A search typed by the user. Every word of it must be found in the host name, the address, the
// MAC address (with or without separators) or the model name, each word anywhere in any of them.
class DeviceSearch {
public:
    explicit DeviceSearch(QStringView text = {});

    bool isEmpty() const { return _terms.isEmpty(); }
    bool matches(const DeviceSearchFields& fields) const;
    bool matches(const Device& device) const { return isEmpty() || matches(DeviceSearchFields::of(device)); }
    bool operator==(const DeviceSearch& other) const { return _terms == other._terms; }

private:
    struct Term {
        QString folded;
        QString bareMac; // empty when the word is only separators
        bool operator==(const Term&) const = default;
    };
    QList<Term> _terms;
};

// What a text is sorted by. Qt 6.4 on Windows keeps a collation key's bytes in a QString and
// compares them as UTF-16 units, which reads every pair of bytes backwards and puts names out of
// order; there the key is the text itself, and the collator compares two texts directly.
#ifdef Q_OS_WIN
using DeviceTextKey = QString;
#else
using DeviceTextKey = QCollatorSortKey;
#endif

// Where one device falls in the order of one column, worked out once per device so that sorting
// compares prepared keys instead of parsing texts again for every comparison.
struct DeviceSortKey {
    // Values of the column's own kind come first, then other texts, then missing values; in
    // both directions, as spreadsheets keep blanks at the end.
    enum Rank : quint8 { Proper = 0, OtherText = 1, Missing = 2 };
    Rank rank = Missing;
    std::array<quint64, 3> number{}; // addresses and ports, most significant part first
    std::optional<DeviceTextKey> text;
};

// Compares devices by one column, for either direction, with the collation of the user's
// language for texts: accents sort beside their letters, case does not count, and runs of
// digits compare as numbers ("host-9" before "host-10", "FW 3.9" before "FW 3.10").
class DeviceSorter {
public:
    explicit DeviceSorter(DeviceSortOrder order = {}, const QLocale& locale = QLocale());

    const DeviceSortOrder& order() const { return _order; }
    DeviceSortKey keyOf(const Device& device) const;
    // Negative, zero or positive, for the chosen direction; missing values last either way.
    int compare(const DeviceSortKey& a, const DeviceSortKey& b) const;
    // Sorts positions of `devices` by their keys; equal keys keep the order of the positions.
    void sort(QList<qsizetype>& positions, const QList<DeviceSortKey>& keys) const;

    // The collation used for a locale: the program speaks Portuguese, so a machine without a
    // language of its own (the C locale) sorts as a Brazilian one would.
    static QLocale collationLocale(const QLocale& locale);

private:
    DeviceSortOrder _order;
    QCollator _collator;
};

// An IPv4 address in dotted decimal, as a number; nothing for anything else.
std::optional<quint32> parseIpv4(QStringView text);

/*
 * Prepares device fields for searching and sorting and does the comparing. For a search, both the
 * typed words and the device fields pass through the same folding, so that plain substring checks
 * are enough. For sorting, keyOf turns each device into a key for the chosen column, compare ranks
 * two keys, and sort orders a list of positions by them. The keys must come from a sorter with the
 * same order, since their content depends on the column.
 */
#include "domain/queries/device_list_query.h"

#include "core/search_text.h"
#include "domain/entities/mac_address.h"

#include <QHostAddress>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The placeholder stands for an unknown value in stored and received devices, so it counts as
// missing just like empty text.
bool isMissing(const QString& value) {
    return value.isEmpty() || value == kPlaceholder;
}

// Twelve hex digits, whatever separates them, as one number.
std::optional<quint64> parseMac(QStringView text) {
    quint64 value = 0;
    int digits = 0;
    for (QChar c : text) {
        if (isMacSeparator(c))
            continue;
        const char16_t u = c.unicode();
        const int digit = u >= u'0' && u <= u'9'   ? u - u'0'
                          : u >= u'a' && u <= u'f' ? u - u'a' + 10
                          : u >= u'A' && u <= u'F' ? u - u'A' + 10
                                                   : -1;
        // Stopping after 12 digits also keeps the value within 48 bits, so the shift never loses
        // any.
        if (digit < 0 || ++digits > 12)
            return std::nullopt;
        value = value << 4 | quint64(digit);
    }
    return digits == 12 ? std::optional<quint64>(value) : std::nullopt;
}

// Up to 10 digits fit easily in 64 bits. There is no check against the highest valid port, so
// "70000" still sorts as a number.
std::optional<quint64> parsePort(QStringView text) {
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint64(c.unicode() - u'0');
    }
    return value;
}

template <typename T> int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// Clicks on one column go ascending, descending, then back to no sorting. A different column
// starts ascending.
DeviceSortOrder DeviceSortOrder::next(DeviceSortColumn clicked) const {
    if (clicked == DeviceSortColumn::None)
        return {};
    if (clicked != column)
        return {clicked, false};
    if (!descending)
        return {clicked, true};
    return {};
}

QString bareMacForSearch(QStringView text) {
    return searchKey(macDigits(text));
}

DeviceSearchFields DeviceSearchFields::of(const Device& device) {
    return {searchKey(device.host()), searchKey(device.ip()), bareMacForSearch(device.mac()),
            searchKey(device.nomeModelo())};
}

// The custom name fills the host slot, so a search looks at the name the user gave and not the
// device's own. A temporary Device is built only to get the model name by the same rule as for
// scanned devices.
DeviceSearchFields DeviceSearchFields::of(const SavedEquipment& device) {
    return {searchKey(device.customName()), searchKey(device.ip()), bareMacForSearch(device.mac()),
            searchKey(Device(DeviceFields{.modelo = device.modelo()}).nomeModelo())};
}

DeviceSearch::DeviceSearch(QStringView text) {
    for (QStringView word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString trimmed = word.trimmed().toString();
        // The split is on spaces only, so a word made of other white space, such as a tab, can be
        // empty once trimmed.
        if (trimmed.isEmpty())
            continue;
        _terms.append({searchKey(trimmed), bareMacForSearch(trimmed)});
    }
}

// Every word must be found, but each may be found in a different field. A search without words
// matches every device.
bool DeviceSearch::matches(const DeviceSearchFields& fields) const {
    for (const Term& term : _terms) {
        // The check for an empty bareMac matters because every string contains the empty one:
        // without it, a word that leaves nothing for the MAC comparison would match all devices.
        const bool found = fields.host.contains(term.folded) || fields.ip.contains(term.folded) ||
                           fields.model.contains(term.folded) ||
                           (!term.bareMac.isEmpty() && fields.bareMac.contains(term.bareMac));
        if (!found)
            return false;
    }
    return true;
}

std::optional<quint32> parseIpv4(QStringView text) {
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        quint32 octet = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            octet = octet * 10 + quint32(c.unicode() - u'0');
        }
        if (octet > 255)
            return std::nullopt;
        value = value << 8 | octet;
    }
    return value;
}

// The C locale is replaced by Brazilian Portuguese, so names are sorted by the rules of a
// language.
QLocale DeviceSorter::collationLocale(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

DeviceSorter::DeviceSorter(DeviceSortOrder order, const QLocale& locale)
    : _order(order)
    , _collator(collationLocale(locale)) {
    _collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares runs of digits as numbers, so "AP 2" comes before "AP 10".
    _collator.setNumericMode(true);
    _collator.setIgnorePunctuation(false);
}

// A missing value leaves the key as constructed, without number or text. Values that parse get a
// number and rank Proper; those that don't are kept as text under OtherText, so the two kinds are
// never compared with each other.
DeviceSortKey DeviceSorter::keyOf(const Device& device) const {
    DeviceSortKey key;
    const auto textKey = [&](const QString& text, DeviceSortKey::Rank rank) {
        key.rank = rank;
#ifdef Q_OS_WIN
        // Windows keeps the plain text and compare() runs the collator on it; elsewhere the sort
        // key is computed once per device, which makes each comparison cheaper.
        key.text = text;
#else
        key.text = _collator.sortKey(text);
#endif
    };
    switch (_order.column) {
    case DeviceSortColumn::None:
        // All keys come out equal, so sort() falls back on the positions and keeps the list's own
        // order.
        key.rank = DeviceSortKey::Proper;
        break;
    case DeviceSortColumn::Host:
    case DeviceSortColumn::Firmware:
    case DeviceSortColumn::Hardware: {
        const QString& text = _order.column == DeviceSortColumn::Host       ? device.host()
                              : _order.column == DeviceSortColumn::Firmware ? device.ziraOs()
                                                                            : device.hardware();
        if (!isMissing(text))
            textKey(text, DeviceSortKey::Proper);
        break;
    }
    case DeviceSortColumn::Mac:
        if (isMissing(device.mac()))
            break;
        if (const auto mac = parseMac(device.mac())) {
            key.rank = DeviceSortKey::Proper;
            key.number = {0, 0, *mac};
        } else {
            textKey(device.mac(), DeviceSortKey::OtherText);
        }
        break;
    case DeviceSortColumn::Ip:
        if (isMissing(device.ip()))
            break;
        if (const auto v4 = parseIpv4(device.ip())) {
            key.rank = DeviceSortKey::Proper;
            key.number = {0, 0, *v4};
        } else if (QHostAddress v6;
                   v6.setAddress(device.ip()) && v6.protocol() == QAbstractSocket::IPv6Protocol) {
            // After every IPv4 address, in the order of their 128 bits.
            const Q_IPV6ADDR bytes = v6.toIPv6Address();
            quint64 high = 0, low = 0;
            for (int i = 0; i < 8; ++i) {
                // The first 8 bytes go into high and the last 8 into low, so "::1" gives {1, 0,
                // 1}, where the leading 1 puts it after IPv4's 0.
                high = high << 8 | bytes[i];
                low = low << 8 | bytes[i + 8];
            }
            key.rank = DeviceSortKey::Proper;
            key.number = {1, high, low};
        } else {
            textKey(device.ip(), DeviceSortKey::OtherText);
        }
        break;
    case DeviceSortColumn::Port:
        if (isMissing(device.porta()))
            break;
        if (const auto port = parsePort(device.porta())) {
            key.rank = DeviceSortKey::Proper;
            key.number = {0, 0, *port};
        } else {
            textKey(device.porta(), DeviceSortKey::OtherText);
        }
        break;
    }
    return key;
}

int DeviceSorter::compare(const DeviceSortKey& a, const DeviceSortKey& b) const {
    // Returns before the direction is applied, so the rank groups keep their places in a
    // descending sort too; only the order within a group is reversed.
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    int order = threeWay(a.number, b.number);
    if (order == 0 && a.text && b.text)
#ifdef Q_OS_WIN
        order = _collator.compare(*a.text, *b.text);
#else
        order = a.text->compare(*b.text);
#endif
    return _order.descending ? -order : order;
}

// Each position is also an index into keys, so keys needs an entry for every one. Ties go to the
// lower position in either direction, which gives a repeatable result although std::sort is not
// stable.
void DeviceSorter::sort(QList<qsizetype>& positions, const QList<DeviceSortKey>& keys) const {
    std::sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        const int order = compare(keys.at(a), keys.at(b));
        return order != 0 ? order < 0 : a < b;
    });
}

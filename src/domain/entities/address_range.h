#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Addresses one range sweep sends to at most: a /16.
inline constexpr qsizetype kMaxSweepAddresses = 65536;

// One stretch of IPv4 addresses, both ends included, as host-order numbers.
struct AddressInterval {
    quint32 first = 0;
    quint32 last = 0;
    qsizetype size() const { return qsizetype(last - first) + 1; }
};

struct AddressRangeParse;

// The addresses a sweep sends to, read from what the user typed: CIDR blocks (their network and
// broadcast addresses left out), spans and single addresses, each address once, in ascending
// order.
class AddressRangeList {
public:
    // The parts as typed, one per entry, for the diagnosis and the remembered list.
    const QStringList& parts() const { return _parts; }
    // Disjoint and in ascending order.
    const QList<AddressInterval>& intervals() const { return _intervals; }
    qsizetype count() const { return _count; }
    // Every address in ascending order.
    QList<quint32> addresses() const;
    // The parts joined as the user would type them again.
    QString text() const { return _parts.join(u", "); }

private:
    friend AddressRangeParse parseAddressRanges(const QString& text);
    QStringList _parts;
    QList<AddressInterval> _intervals;
    qsizetype _count = 0;
};

// The outcome of reading a range text: the addresses, or why it was refused, in Portuguese,
// naming the part that is wrong.
struct AddressRangeParse {
    std::optional<AddressRangeList> ranges;
    QString error;
};

// Reads "10.20.0.0/24", "10.20.0.10-10.20.0.200", "10.20.0.10-200" and single addresses,
// separated by commas, spaces or line breaks. Refuses text that is no address or range, a part or
// a whole larger than kMaxSweepAddresses, an end before its start, and addresses no device can
// have: multicast, 0.0.0.0/8, loopback, 255.255.255.255.
AddressRangeParse parseAddressRanges(const QString& text);

// The address as dotted decimal.
QString ipv4Text(quint32 address);

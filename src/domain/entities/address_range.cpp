/*
 * Turns typed text into a list of sweep addresses. parseAddressRanges splits the text into parts,
 * and parsePart checks each one and gives its span; the first refusal ends the parse with its
 * message and no partial list. The host spans are then sorted and merged, and the total is checked
 * against the same limit as a single part. AddressRangeList keeps intervals rather than addresses,
 * and addresses() expands them on demand, so its order and lack of duplicates rest on that merge.
 */
#include "domain/entities/address_range.h"

#include "domain/queries/device_list_query.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kEmpty =
    u"Digite uma faixa de IP: um bloco (10.20.0.0/24), um intervalo (10.20.0.10-200) ou endereços."_s;
const QString kNotARange = u"\"%1\" não é um endereço IP nem uma faixa de IP."_s;
const QString kTooLarge = u"\"%1\" tem %2 endereços; uma busca envia a no máximo %3 (um /16)."_s;
const QString kTotalTooLarge = u"As faixas somam %1 endereços; uma busca envia a no máximo %2 (um /16)."_s;
const QString kEndBeforeStart = u"\"%1\": o fim da faixa vem antes do início."_s;
const QString kMulticast = u"\"%1\" inclui endereços multicast (224.0.0.0 a 239.255.255.255)."_s;
const QString kZeroNetwork = u"\"%1\" inclui a rede 0.0.0.0/8, que não é de nenhum dispositivo."_s;
const QString kLoopback = u"\"%1\" inclui endereços de loopback (127.0.0.0/8), que são deste computador."_s;
const QString kLimitedBroadcast = u"\"%1\" inclui 255.255.255.255, a difusão geral."_s;

constexpr int kSmallestPrefix = 16; // a /16 holds kMaxSweepAddresses
constexpr int kLargestPrefix = 32;
// Blocks up to a /30 have a network and a broadcast address; a /31 and a /32 are all hosts.
constexpr int kLargestPrefixWithBroadcast = 30;

struct Refusal {
    AddressInterval block;
    const QString* message;
};

// Ranges no device can be found in, each with the message that names it.
const Refusal kRefused[] = {
    {{0x00000000U, 0x00FFFFFFU}, &kZeroNetwork},
    {{0x7F000000U, 0x7FFFFFFFU}, &kLoopback},
    {{0xE0000000U, 0xEFFFFFFFU}, &kMulticast},
    {{0xFFFFFFFFU, 0xFFFFFFFFU}, &kLimitedBroadcast},
};

// Takes ASCII digits only. The limit of three characters keeps the value at 999 or less, so the
// sum can't overflow before it is compared with the maximum. Leading zeros pass: "024" gives 24.
std::optional<int> parseNumber(QStringView text, int maximum) {
    if (text.isEmpty() || text.size() > 3)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= maximum ? std::optional<int>(value) : std::nullopt;
}

// The span still includes a block's network and broadcast addresses, so the refusals judge the
// whole block. The other two fields tell parseAddressRanges whether to drop those ends.
struct Part {
    AddressInterval span;
    bool block = false;
    int prefix = kLargestPrefix;
};

// One part, or the message that refuses it.
std::optional<Part> parsePart(const QString& part, QString& error) {
    constexpr int kMaxOctet = 255;
    // Set beforehand, so that each bare return of nullopt below carries this message; the other
    // refusals overwrite it and success clears it.
    error = kNotARange.arg(part);
    Part parsed;
    if (const qsizetype slash = part.indexOf(u'/'); slash >= 0) {
        const auto address = parseIpv4(QStringView(part).left(slash));
        const auto prefix = parseNumber(QStringView(part).mid(slash + 1), kLargestPrefix);
        if (!address || !prefix)
            return std::nullopt;
        // Refused before any span is built, with the size the prefix stands for: a /8 reports 1 <<
        // 24, or 16777216 addresses. The 64-bit operand is needed for a /0, whose size doesn't fit
        // in 32 bits.
        if (*prefix < kSmallestPrefix) {
            error = kTooLarge.arg(part).arg(qint64(1) << (kLargestPrefix - *prefix)).arg(kMaxSweepAddresses);
            return std::nullopt;
        }
        const quint32 hostBits = *prefix == kLargestPrefix ? 0U : (0xFFFFFFFFU >> *prefix);
        parsed.span = {*address & ~hostBits, *address | hostBits};
        parsed.block = true;
        parsed.prefix = *prefix;
    } else if (const qsizetype dash = part.indexOf(u'-'); dash >= 0) {
        const auto first = parseIpv4(QStringView(part).left(dash));
        const QStringView end = QStringView(part).mid(dash + 1);
        std::optional<quint32> last = parseIpv4(end);
        if (!last && first) {
            // "10.20.0.10-200": the end is the last number of the first address.
            if (const auto octet = parseNumber(end, kMaxOctet))
                last = (*first & 0xFFFFFF00U) | quint32(*octet);
        }
        if (!first || !last)
            return std::nullopt;
        // Must come before size() is called, because last - first is unsigned and would wrap.
        if (*last < *first) {
            error = kEndBeforeStart.arg(part);
            return std::nullopt;
        }
        parsed.span = {*first, *last};
    } else {
        const auto address = parseIpv4(part);
        if (!address)
            return std::nullopt;
        parsed.span = {*address, *address};
    }
    if (parsed.span.size() > kMaxSweepAddresses) {
        error = kTooLarge.arg(part).arg(parsed.span.size()).arg(kMaxSweepAddresses);
        return std::nullopt;
    }
    for (const Refusal& refusal : kRefused) {
        if (parsed.span.first <= refusal.block.last && refusal.block.first <= parsed.span.last) {
            error = refusal.message->arg(part);
            return std::nullopt;
        }
    }
    error.clear();
    return parsed;
}

} // namespace

QString ipv4Text(quint32 address) {
    return u"%1.%2.%3.%4"_s.arg(address >> 24)
        .arg((address >> 16) & 0xFFU)
        .arg((address >> 8) & 0xFFU)
        .arg(address & 0xFFU);
}

QList<quint32> AddressRangeList::addresses() const {
    QList<quint32> all;
    all.reserve(_count);
    for (const AddressInterval& interval : _intervals) {
        for (quint32 address = interval.first;; ++address) {
            all.append(address);
            // The end is tested after the append and before the increment. A loop condition of
            // address <= last would never turn false for an interval ending at 0xFFFFFFFF, as the
            // counter wraps to 0.
            if (address == interval.last)
                break;
        }
    }
    return all;
}

AddressRangeParse parseAddressRanges(const QString& text) {
    // A dash with spaces around it still joins its two ends.
    static const QRegularExpression kSpacedDash(u"\\s*-\\s*"_s);
    static const QRegularExpression kSeparators(u"[,;\\s]+"_s);
    const QString joined = QString(text).replace(kSpacedDash, u"-"_s);
    const QStringList parts = joined.split(kSeparators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {std::nullopt, kEmpty};

    AddressRangeList list;
    QList<AddressInterval> hosts;
    for (const QString& part : parts) {
        QString error;
        const std::optional<Part> parsed = parsePart(part, error);
        if (!parsed)
            return {std::nullopt, error};
        AddressInterval span = parsed->span;
        // Up to a /30 the span holds at least four addresses, so first stays below last after both
        // ends move. A span typed with a dash keeps its ends, even if it covers the same addresses
        // as a block.
        if (parsed->block && parsed->prefix <= kLargestPrefixWithBroadcast) {
            ++span.first; // the network's own address
            --span.last;  // and its broadcast address
        }
        list._parts.append(part);
        hosts.append(span);
    }
    // The merge compares each span only with the last interval, which is enough only when the
    // starts ascend.
    std::sort(hosts.begin(), hosts.end(),
              [](const AddressInterval& a, const AddressInterval& b) { return a.first < b.first; });
    for (const AddressInterval& span : std::as_const(hosts)) {
        // Overlapping or touching parts make one interval, so that each address is sent once.
        if (!list._intervals.isEmpty() && qint64(span.first) <= qint64(list._intervals.last().last) + 1)
            list._intervals.last().last = std::max(list._intervals.last().last, span.last);
        else
            list._intervals.append(span);
    }
    // Counted after the merge, so overlaps don't use up the limit. Two separate /16 blocks pass
    // one by one but give 131068 together and are refused.
    for (const AddressInterval& interval : std::as_const(list._intervals))
        list._count += interval.size();
    if (list._count > kMaxSweepAddresses)
        return {std::nullopt, kTotalTooLarge.arg(list._count).arg(kMaxSweepAddresses)};
    return {std::move(list), {}};
}

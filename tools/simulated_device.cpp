/*
 * Builds the made-up devices a simulator answers for and the text each one replies with. Every
 * device starts from index-derived defaults; a key=value description then overrides single fields,
 * while bulk generation assigns addresses and replaces some MACs to stage conflicts. Address text,
 * single or a range, is expanded separately into the list that bulk generation draws from. Input
 * that fails a check throws SimulatorUsageError, so the caller gets a complete result or none.
 */
#include "simulated_device.h"

#include "build_settings.h"
#include "domain/entities/model_catalogue.h"

#include <QHostAddress>
#include <QStringList>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A locally administered prefix, so a simulated MAC can never be mistaken for a real one.
constexpr quint64 kSimulatedMacBase = 0x025AE0000000ULL;
// Covers the low three bytes, leaving the prefix bytes above them untouched.
constexpr quint64 kSimulatedMacSpan = 0x1000000ULL;
// Enough for any demonstration, small enough that a typo in a range is not a runaway.
constexpr quint32 kMaxAddressesInRange = 65536;

// An odd number of digits would leave a single digit in the last group, so callers pad first.
QString withColons(const QString& twelveHexDigits) {
    QStringList pairs;
    for (qsizetype i = 0; i < twelveHexDigits.size(); i += 2)
        pairs.append(twelveHexDigits.mid(i, 2));
    return pairs.join(u':');
}

// Returns the parsed address written back as text, not the input. Empty text and IPv6 are both
// rejected.
QString requireIpv4(QStringView text, const QString& what) {
    const QHostAddress address(text.toString());
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        throw SimulatorUsageError(u"%1 is not an IPv4 address: \"%2\""_s.arg(what, text));
    return address.toString();
}

int requireLineCount(QStringView text) {
    bool ok = false;
    const int lines = text.toInt(&ok);
    if (!ok || (lines != 2 && lines != 4 && lines != 5 && lines != 6))
        throw SimulatorUsageError(u"lines must be 2, 4, 5 or 6, not \"%1\""_s.arg(text));
    return lines;
}

// The sharing devices take the first address and the others rotate over the rest, so that the
// only conflict is the one asked for (as long as there are addresses to spare).
QString addressOf(const GeneratedDevices& request, int deviceIndex) {
    // Needs a non-empty list, which generateDevices checks first. With 4 addresses and 2 sharing,
    // devices 0 and 1 get entry 0, devices 2, 3 and 4 get entries 1, 2 and 3, and device 5 returns
    // to entry 1. With a single address the last return gives it to everyone.
    const qsizetype available = request.addresses.size();
    if (deviceIndex < request.sharedIpCount)
        return request.addresses.first();
    if (request.sharedIpCount > 0 && available > 1)
        return request.addresses.at(1 + (deviceIndex - request.sharedIpCount) % (available - 1));
    return request.addresses.at(deviceIndex % available);
}

} // namespace

QByteArray SimulatedDevice::reply(QStringView lineBreak) const {
    // The order is the reply format: a shorter reply drops fields from the end, so 4 lines stop
    // after the model.
    const QStringList all{host, mac, hardware, model, firmware, webPort};
    return all.first(lines).join(lineBreak).toUtf8();
}

SimulatedDevice defaultDevice(int index, const QString& ip) {
    // The modulo stops a large index from carrying into the prefix. Index 0 gives
    // 02:5A:E0:00:00:01.
    const quint64 serial = quint64(index + 1) % kSimulatedMacSpan;
    SimulatedDevice device;
    device.ip = ip;
    device.host = u"zira-sim-%1"_s.arg(index + 1, 4, 10, QChar(u'0'));
    // Padding to 12 digits keeps the leading zero of the prefix; without it every pair would shift
    // by one digit.
    device.mac = withColons(u"%1"_s.arg(kSimulatedMacBase + serial, 12, 16, QChar(u'0')).toUpper());
    device.hardware = u"2.1"_s;
    device.model = QString::number(index % ModelCatalogue::kModelCount + 1);
    device.firmware = u"1.8.3"_s;
    device.webPort = u"80"_s;
    return device;
}

SimulatedDevice parseDeviceDescription(QStringView description, int index) {
    SimulatedDevice device = defaultDevice(index, u"127.0.0.1"_s);
    // Empty parts are skipped, so an empty description yields the plain default device. A repeated
    // key overwrites the earlier value.
    for (QStringView part : description.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            throw SimulatorUsageError(u"\"%1\" is not key=value"_s.arg(part));
        const QStringView key = part.first(equals);
        // Splits at the first equals sign only, so a value may contain more of them. Spaces are
        // not trimmed from keys.
        const QString value = part.sliced(equals + 1).toString();
        if (key == u"ip")
            device.ip = requireIpv4(value, u"ip"_s);
        else if (key == u"host")
            device.host = value;
        else if (key == u"mac")
            device.mac = value;
        else if (key == u"model")
            device.model = value;
        else if (key == u"port")
            device.webPort = value;
        else if (key == u"fw")
            device.firmware = value;
        else if (key == u"hw")
            device.hardware = value;
        else if (key == u"lines")
            device.lines = requireLineCount(value);
        else
            throw SimulatorUsageError(
                u"unknown device key \"%1\" (ip, host, mac, model, port, fw, hw, lines)"_s.arg(key));
    }
    return device;
}

QList<SimulatedDevice> generateDevices(const GeneratedDevices& request) {
    if (request.count < 0 || request.zeroMacCount < 0 || request.factoryMacCount < 0 ||
        request.sharedIpCount < 0)
        throw SimulatorUsageError(u"device counts cannot be negative"_s);
    if (request.zeroMacCount + request.factoryMacCount > request.count)
        throw SimulatorUsageError(u"more zero or factory MACs than generated devices"_s);
    if (request.sharedIpCount > request.count)
        throw SimulatorUsageError(u"more devices sharing an address than generated devices"_s);
    if (request.addresses.isEmpty())
        throw SimulatorUsageError(u"generated devices need at least one address"_s);

    const QString factoryMac = factoryDefaultMac();
    QList<SimulatedDevice> devices;
    devices.reserve(request.count);
    // Special MACs go to the lowest positions: with 5 devices, 1 zero and 2 factory, device 0 is
    // zero, 1 and 2 are factory, 3 and 4 keep their own. Address sharing also counts from device
    // 0, so the groups can overlap.
    for (int i = 0; i < request.count; ++i) {
        // firstIndex shifts the generated identity but not the choice of address.
        SimulatedDevice device = defaultDevice(request.firstIndex + i, addressOf(request, i));
        if (i < request.zeroMacCount)
            device.mac = u"00:00:00:00:00:00"_s;
        else if (i < request.zeroMacCount + request.factoryMacCount)
            device.mac = factoryMac;
        devices.append(std::move(device));
    }
    return devices;
}

QList<QString> expandAddresses(QStringView text) {
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0)
        return {requireIpv4(text.trimmed(), u"address"_s)};
    const quint32 first =
        QHostAddress(requireIpv4(text.first(dash).trimmed(), u"range start"_s)).toIPv4Address();
    const quint32 last =
        QHostAddress(requireIpv4(text.sliced(dash + 1).trimmed(), u"range end"_s)).toIPv4Address();
    // The reversed check must come first, since the unsigned subtraction would wrap. Both ends are
    // included, so a difference of 65535 is the largest allowed.
    if (last < first || last - first >= kMaxAddressesInRange)
        throw SimulatorUsageError(
            u"address range \"%1\" is reversed or longer than %2"_s.arg(text).arg(kMaxAddressesInRange));
    QList<QString> addresses;
    for (quint64 value = first; value <= last; ++value)
        addresses.append(QHostAddress(quint32(value)).toString());
    return addresses;
}

QString factoryDefaultMac() {
    // The setting must be a string literal of hex digits without separators, because the colons
    // are added here.
    return withColons(QStringLiteral(ZIRA_FACTORY_DEFAULT_MAC).toUpper());
}

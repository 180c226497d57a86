#pragma once

#include <QHashFunctions>
#include <QString>

#include <utility>

// The text of any field that a reply, a record or a file lacks.
inline const QString kPlaceholder = QStringLiteral("---");
// The web port assumed when a device does not name one.
inline const QString kDefaultWebPort = QStringLiteral("80");

struct DeviceFields {
    QString host = kPlaceholder;
    QString mac = kPlaceholder;
    QString ip = kPlaceholder;
    QString modelo = kPlaceholder;
    QString porta = kDefaultWebPort;
    QString ziraOs = kPlaceholder;
    QString hardware = kPlaceholder;
    // How the reply reached us, not what it said: the name of our network adapter it came in by
    // and our own address there. Empty when not known.
    QString adapterName = QString();
    QString localAddress = QString();
};

// What tells one found device from another. A configured MAC address names one device, so it
// is enough by itself; an unset or factory-default one names none (every new device out of the
// box answers with it), so only the same address as well makes two replies the same device.
struct DeviceIdentity {
    QString mac;
    QString ip; // empty when the MAC address is configured
    bool operator==(const DeviceIdentity&) const = default;
    friend size_t qHash(const DeviceIdentity& identity, size_t seed = 0) noexcept {
        return qHashMulti(seed, identity.mac, identity.ip);
    }
};

// A device found by a scan. Immutable; two records are the same device only by the checks the
// callers make (the MAC address, or the address and port), never by an equality of their own.
class Device {
public:
    Device() = default;
    explicit Device(DeviceFields fields)
        : _fields(std::move(fields)) {}

    const QString& host() const { return _fields.host; }
    const QString& mac() const { return _fields.mac; }
    const QString& ip() const { return _fields.ip; }
    const QString& modelo() const { return _fields.modelo; }
    const QString& porta() const { return _fields.porta; }
    const QString& ziraOs() const { return _fields.ziraOs; }
    const QString& hardware() const { return _fields.hardware; }
    const QString& adapterName() const { return _fields.adapterName; }
    const QString& localAddress() const { return _fields.localAddress; }
    const DeviceFields& fields() const { return _fields; }

    // The same device, heard through the adapter `adapterName` at our address `localAddress`.
    Device receivedThrough(QString adapterName, QString localAddress) const;

    // The ASCII digits of `modelo`.
    QString cleanModelId() const;
    // The catalogue's display name, else "Modelo " and the identifier as received.
    QString nomeModelo() const;
    // True when the MAC address is missing, all zeros or still the factory default.
    bool hasZeroMac() const;
    // The MAC address as received, with the IP address when hasZeroMac.
    DeviceIdentity identity() const;
    QString webUrl() const;
    // The model's picture on the vendor's server; empty when the model has no digits.
    QString imageUrl() const;

private:
    DeviceFields _fields;
};

// Every member is a QString, so a list of devices can grow by moving memory instead of rows.
Q_DECLARE_TYPEINFO(Device, Q_RELOCATABLE_TYPE);

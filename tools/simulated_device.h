#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <stdexcept>

// One stand-in device: the address it answers from and the text of its reply.
struct SimulatedDevice {
    QString ip;
    QString host;
    QString mac;
    QString hardware;
    QString model;
    QString firmware;
    QString webPort;
    // How many reply lines it sends: 2, 4, 5 or 6, every shape the program reads.
    int lines = 6;

    // Host name, MAC, hardware version, model, firmware version and web port, cut to `lines`,
    // joined by `lineBreak`, in UTF-8.
    QByteArray reply(QStringView lineBreak) const;
};

// A device description or option value that cannot be used, with the reason.
class SimulatorUsageError : public std::runtime_error {
public:
    explicit SimulatorUsageError(const QString& message)
        : std::runtime_error(message.toStdString())
        , _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// A device with plausible values that differ by `index`: its own MAC address and host name, and
// a catalogue model chosen by cycling through all of them.
SimulatedDevice defaultDevice(int index, const QString& ip);

// Reads "key=value,key=value,..." with the keys ip, host, mac, model, port, fw, hw and lines;
// keys left out keep the values of defaultDevice(index). Values are taken as written, empty ones
// included, so that odd replies can be simulated. Throws SimulatorUsageError.
SimulatedDevice parseDeviceDescription(QStringView description, int index);

struct GeneratedDevices {
    int count = 0;
    QList<QString> addresses; // IPv4, at least one
    int zeroMacCount = 0;     // the first ones report 00:00:00:00:00:00
    int factoryMacCount = 0;  // the ones after those report the factory-default MAC
    int sharedIpCount = 0;    // the first ones all answer from the first address
    int firstIndex = 0;       // where the index passed to defaultDevice() starts
};

// Devices spread over the addresses in turn. Throws SimulatorUsageError when the counts do not
// fit together.
QList<SimulatedDevice> generateDevices(const GeneratedDevices& request);

// "10.0.0.5" or an inclusive range "10.0.0.5-10.0.0.40". Throws SimulatorUsageError.
QList<QString> expandAddresses(QStringView text);

// The factory-default MAC address the program is built with, written with colons.
QString factoryDefaultMac();

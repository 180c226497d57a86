// The reachability side of MyEquipmentsController: whether each saved device answers.

#include "core/delay.h"
#include "presentation/controllers/my_equipments_controller.h"

#include <algorithm>

#include <limits>
#include <vector>

namespace {
constexpr quint16 kFallbackPort = 80;
constexpr std::size_t kConnectionsPerTurn = 64;
} // namespace

qint64 MyEquipmentsController::probePort(const QString& porta) {
    // An integer with an optional sign, in decimal or, after "0x", in hexadecimal; blanks around
    // it do not count. Anything else is no number at all and falls back to the usual web port.
    QStringView text = QStringView(porta).trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.size() > 2 && text.front() == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return kFallbackPort;
    bool ok = false;
    const qint64 magnitude = text.toLongLong(&ok, base);
    // toLongLong would also take blanks or a sign of its own here; a number has none inside.
    const bool clean = std::all_of(text.cbegin(), text.cend(), [base](QChar c) {
        return c.isDigit() ? c.unicode() < 128 : base == 16 && QStringView(u"abcdefABCDEF").contains(c);
    });
    if (!ok || !clean)
        return kFallbackPort;
    return negative ? -magnitude : magnitude;
}

QCoro::Task<> MyEquipmentsController::checkConnection(SavedEquipment equipment) {
    const qint64 port = probePort(equipment.porta());
    const auto alive = _lifetime.watch();
    const QString id = equipment.id();
    ++_testsRunning[id];
    bool online = false;
    if (port >= 1 && port <= std::numeric_limits<quint16>::max())
        online = co_await _probe(equipment.ip().trimmed(), quint16(port), kConnectionTimeout);
    if (alive.expired())
        co_return;
    if (--_testsRunning[id] == 0)
        _testsRunning.remove(id);
    _updateEquipmentStatus(id, online);
}

QCoro::Task<> MyEquipmentsController::checkAllConnections() {
    if (_equipments.isEmpty())
        co_return;
    // The list as it is now: devices added while the tests run wait for the next pass.
    const QList<SavedEquipment> snapshot = _equipments.items();
    std::vector<QCoro::Task<>> tests;
    tests.reserve(snapshot.size());
    const auto alive = _lifetime.watch();
    for (const auto& equipment : snapshot) {
        // A device still being tested (a long list can take longer than the period) is left to
        // that test: piling up tests of one device would only grow the pass.
        if (_testsRunning.contains(equipment.id()))
            continue;
        // Hundreds of connections are opened a slice at a time, so that the window keeps
        // answering while a long list is being tested.
        if (!tests.empty() && tests.size() % kConnectionsPerTurn == 0) {
            co_await delay(std::chrono::milliseconds(0));
            if (alive.expired())
                break;
        }
        tests.push_back(checkConnection(equipment));
    }
    for (auto& test : tests)
        co_await test;
}

void MyEquipmentsController::_updateEquipmentStatus(const QString& equipmentId, bool isOnline) {
    _lastReachability.insert(equipmentId, isOnline);
    // Applied to the record in the list now, so an edit made while the test ran is kept.
    for (qsizetype i = 0; i < _equipments.size(); ++i) {
        if (_equipments.at(i).id() == equipmentId) {
            _equipments.replace(i, _equipments.at(i).copyWith({.isOnline = isOnline}));
            return;
        }
    }
}

void MyEquipmentsController::_startAutoPing() {
    _stopAutoPing();
    _pingTimer = std::make_unique<QTimer>();
    _pingTimer->setInterval(kAutoPingPeriod);
    QObject::connect(_pingTimer.get(), &QTimer::timeout, _pingTimer.get(), [this] {
        if (!_equipments.isEmpty())
            checkAllConnections();
    });
    _pingTimer->start();
}

void MyEquipmentsController::_stopAutoPing() {
    _pingTimer.reset();
}

#include "presentation/controllers/background_monitor.h"

#include "core/display_text.h"
#include "presentation/controllers/my_equipments_controller.h"

using namespace Qt::StringLiterals;

const QString BackgroundMonitor::kPreferenceKey = u"background_monitoring"_s;

namespace {

const QString kSaveFailedTitle = u"Erro ao Salvar"_s;
const QString kWentOfflineTitle = u"Atenção"_s;
const QString kCameBackTitle = u"Dispositivos Online"_s;
const QString kAppName = u"Zira Device Discovery"_s;
// A notification has little room: past these, the rest is a count.
constexpr qsizetype kNamesInNotice = 5;
// A name typed or imported can be any length; a notification shows the start of it.
constexpr qsizetype kLongestNameShown = 60;

QString shownName(const QString& name) {
    const QString trimmed = name.trimmed();
    // Each name a sentence of the notification quotes keeps its direction to itself.
    return displayText(trimmed.size() <= kLongestNameShown ? trimmed
                                                           : trimmed.left(kLongestNameShown - 1) + u'…');
}

// "Inversor Telhado ficou offline" for one device; "3 dispositivos ficaram offline: A, B, C"
// for more, the names cut short after a few.
QString noticeLine(const QStringList& names, const QString& oneVerb, const QString& manyVerb) {
    if (names.size() == 1)
        return shownName(names.front()) + u' ' + oneVerb;
    QStringList shown;
    for (qsizetype i = 0; i < names.size() && i < kNamesInNotice; ++i)
        shown.append(shownName(names.at(i)));
    QString line =
        QString::number(names.size()) + u" dispositivos "_s + manyVerb + u": "_s + shown.join(u", ");
    if (names.size() > kNamesInNotice)
        line += u" e mais "_s + QString::number(names.size() - kNamesInNotice);
    return line;
}

// The stored choice; anything but a clear "on" is off, so that a damaged value never starts a
// watch the user did not ask for.
bool storedChoice(const std::optional<QVariant>& value) {
    if (!value)
        return false;
    if (value->metaType().id() == QMetaType::Bool)
        return value->toBool();
    return value->toString().trimmed().compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

MonitorNotice monitorNotice(const QStringList& wentOffline, const QStringList& cameBack) {
    QStringList lines;
    if (!wentOffline.isEmpty())
        lines.append(noticeLine(wentOffline, u"ficou offline"_s, u"ficaram offline"_s));
    if (!cameBack.isEmpty())
        lines.append(noticeLine(cameBack, u"voltou a responder"_s, u"voltaram a responder"_s));
    if (lines.isEmpty())
        return {};
    const bool warning = !wentOffline.isEmpty();
    return {.title = warning ? kWentOfflineTitle : kCameBackTitle,
            .message = lines.join(u'\n'),
            .warning = warning};
}

BackgroundMonitor::BackgroundMonitor(std::shared_ptr<PreferenceStore> store,
                                     std::function<std::shared_ptr<MyEquipmentsController>()> equipments,
                                     std::shared_ptr<SystemTray> tray, std::unique_ptr<Ticker> trayTicker)
    : _store(std::move(store))
    , _equipmentsProvider(std::move(equipments))
    , _tray(tray ? std::move(tray) : std::make_shared<NoSystemTray>())
    , _trayTicker(std::move(trayTicker)) {}

BackgroundMonitor::~BackgroundMonitor() = default;

void BackgroundMonitor::onInit() {
    _checkNowWatch = _tray->checkNowRequested.connect([this] { checkNow(); });
    _trayAvailable.set(_tray->isAvailable());
    _trayTicker->start(kTrayCheckPeriod, [this] { checkTray(); });
    std::optional<QVariant> stored;
    try {
        stored = _store->value(kPreferenceKey);
    } catch (const std::exception&) {
        // An unreadable store is an unset choice: the watch stays off, as on a first start.
    }
    if (storedChoice(stored)) {
        _enabled.set(true);
        _start();
    }
}

void BackgroundMonitor::onClose() {
    _trayTicker->stop();
    _checkNowWatch.cancel();
    _stop();
}

bool BackgroundMonitor::setEnabled(bool enabled) {
    if (enabled == _enabled.value())
        return true;
    try {
        _store->setValue(kPreferenceKey, enabled);
    } catch (const PreferenceStoreError& error) {
        notify(kSaveFailedTitle, error.message(), true);
        return false;
    }
    _enabled.set(enabled);
    if (enabled)
        _start();
    else
        _stop();
    return true;
}

bool BackgroundMonitor::checkTray() {
    const bool available = _tray->isAvailable();
    if (available != _trayAvailable.value()) {
        _followTray(available);
        _trayAvailable.set(available);
    }
    return available;
}

void BackgroundMonitor::_followTray(bool available) {
    if (!_enabled.value())
        return;
    if (!available) {
        if (_tray->isShown())
            _tray->hide();
        return;
    }
    // A new tray host knows nothing of the icon shown to the one before it.
    _tray->show();
    _showStatus();
}

void BackgroundMonitor::checkNow() {
    if (!_equipments)
        _equipments = _equipmentsProvider();
    _equipments->checkAllConnections();
}

void BackgroundMonitor::_start() {
    if (!_equipments)
        _equipments = _equipmentsProvider();
    _passWatch = _equipments->passFinished().connect([this] { _onPassFinished(); });
    // A device removed from the list leaves the watch, and the icon stops counting it.
    _listWatch = _equipments->equipments().observe([this](const ListChange& change) {
        if (change.kind == ListChange::Kind::Remove || change.kind == ListChange::Kind::Reset)
            _showStatus();
    });
    // The tab may keep them going too: one pass per period serves both.
    _passes = _equipments->reachability().keepPassing();
    if (checkTray())
        _tray->show();
    _showStatus();
}

void BackgroundMonitor::_stop() {
    _passes.cancel();
    _passWatch.cancel();
    _listWatch.cancel();
    _watch.clear();
    if (_tray->isShown())
        _tray->hide();
}

void BackgroundMonitor::_onPassFinished() {
    QStringList wentOffline;
    QStringList cameBack;
    QHash<QString, Watch> watch;
    const QList<SavedEquipment>& devices = _equipments->equipments().items();
    watch.reserve(devices.size());
    for (const SavedEquipment& device : devices) {
        const Watch before = _watch.value(device.id(), Watch::Unknown);
        Watch now = before;
        if (const ReachabilityHistory* history = _equipments->reachabilityHistory(device.id());
            history && !history->isEmpty()) {
            const int last = history->size() - 1;
            if (history->at(last).online)
                now = Watch::Online;
            else if (last >= 1 && !history->at(last - 1).online)
                now = Watch::Offline;
        }
        // A device seen for the first time sets where it starts from: it did not turn.
        if (before == Watch::Online && now == Watch::Offline)
            wentOffline.append(device.customName());
        else if (before == Watch::Offline && now == Watch::Online)
            cameBack.append(device.customName());
        watch.insert(device.id(), now);
    }
    // Devices no longer saved are forgotten with the old table.
    _watch = std::move(watch);
    _showStatus();
    const MonitorNotice notice = monitorNotice(wentOffline, cameBack);
    if (!notice.message.isEmpty())
        _tray->showMessage(notice.title, notice.message, notice.warning);
}

void BackgroundMonitor::_showStatus() {
    if (!_tray->isShown())
        return;
    qsizetype total = 0;
    qsizetype offline = 0;
    if (_equipments) {
        for (const SavedEquipment& device : _equipments->equipments().items()) {
            ++total;
            if (_watch.value(device.id(), Watch::Unknown) == Watch::Offline)
                ++offline;
        }
    }
    QString summary;
    if (total == 0)
        summary = u"Nenhum dispositivo salvo"_s;
    else if (offline == 0)
        summary = total == 1 ? u"O dispositivo salvo responde"_s
                             : u"Todos os %1 dispositivos respondem"_s.arg(total);
    else
        summary = u"%1 de %2 dispositivos offline"_s.arg(offline).arg(total);
    _tray->setStatus(offline == 0 ? SystemTray::Status::AllOnline : SystemTray::Status::SomeOffline,
                     kAppName + u'\n' + summary);
}

#pragma once

#include "core/controller.h"
#include "core/observable.h"
#include "core/preference_store.h"
#include "core/subscription.h"
#include "core/ticker.h"
#include "presentation/shell/notice.h"
#include "presentation/shell/system_tray.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class MyEquipmentsController;

// "Monitorar em segundo plano": while it is on, the saved devices are tested every period of the
// list's scheduler (10 s) whatever the window shows, even hidden in the tray; the tray icon says whether they
// all answer, and a pass that sees devices go down or come back says so in one system notification. Off by
// default, and while off it does nothing at all: the tab tests its devices as it always did.
//
// A device counts as gone only after two failed tests in a row, so that one lost packet does not
// wake anyone; one test that connects is enough to count it back. The status dot of the list is
// not concerned: it keeps showing the last test.
class BackgroundMonitor : public NoticeSource, public Controller {
    Q_OBJECT

public:
    static const QString kPreferenceKey;
    // How often the tray is looked at: Qt tells nobody when the desktop's tray host goes or comes
    // back (a panel restarted or ended), and a window closed into a tray that is gone would leave
    // the program running with nothing on screen.
    static constexpr std::chrono::milliseconds kTrayCheckPeriod{3000};

    // What the watch of one device knows.
    enum class Watch { Unknown, Online, Offline };

    // `equipments` gives the controller of the saved devices; it is asked for only once the
    // watch is on, so that a user who never turns it on starts the program as before. Its
    // scheduler makes the passes, one per period for the watch and the tab together.
    // `trayTicker` paces the looks at the tray's availability.
    BackgroundMonitor(std::shared_ptr<PreferenceStore> store,
                      std::function<std::shared_ptr<MyEquipmentsController>()> equipments,
                      std::shared_ptr<SystemTray> tray,
                      std::unique_ptr<Ticker> trayTicker = makeTimerTicker());
    ~BackgroundMonitor() override;

    Observable<bool>& isEnabled() { return _enabled; }
    // Turns the watch on or off and stores the choice; false, with the choice left as it was,
    // when the store refused it.
    bool setEnabled(bool enabled);
    // Whether there is a tray to close the window into, as last seen; without one the setting
    // still keeps the tests going on every tab, and the window closes as usual. Followed for the
    // whole run: the icon goes with the tray and comes back with it.
    const Observable<bool>& trayAvailability() const { return _trayAvailable; }
    bool isTrayAvailable() const { return _trayAvailable.value(); }
    // Looks at the tray now, for a decision that cannot wait for the next look; returns what it
    // saw, which the observers of trayAvailability have heard of by then.
    bool checkTray();
    // Whether closing the window should hide it into the tray instead of ending the program.
    bool keepsRunningWhenClosed() const { return _enabled.value() && _trayAvailable.value(); }

    // One pass now, as "Verificar agora" asks.
    void checkNow();
    // What the watch thinks of a device, by `id`.
    Watch watchOf(const QString& equipmentId) const { return _watch.value(equipmentId, Watch::Unknown); }

    SystemTray& tray() { return *_tray; }

    void onInit() override;
    void onClose() override;

private:
    void _start();
    void _stop();
    void _onPassFinished();
    void _showStatus();
    void _followTray(bool available);

    std::shared_ptr<PreferenceStore> _store;
    std::function<std::shared_ptr<MyEquipmentsController>()> _equipmentsProvider;
    std::shared_ptr<MyEquipmentsController> _equipments;
    std::shared_ptr<SystemTray> _tray;
    std::unique_ptr<Ticker> _trayTicker;
    Observable<bool> _enabled{false};
    Observable<bool> _trayAvailable{false};
    QHash<QString, Watch> _watch;
    // Keeps the scheduler's passes going while the watch is on.
    Subscription _passes;
    Subscription _passWatch;
    Subscription _listWatch;
    Subscription _checkNowWatch;
};

// The notification of one pass: a title and one line per direction, or nothing when no device
// turned. `wentOffline` and `cameBack` hold the names of the devices, in list order.
struct MonitorNotice {
    QString title;
    QString message;
    bool warning = false;
};
MonitorNotice monitorNotice(const QStringList& wentOffline, const QStringList& cameBack);

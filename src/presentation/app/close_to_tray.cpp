#include "presentation/app/close_to_tray.h"

#include "presentation/app/window_preparation.h"
#include "presentation/controllers/background_monitor.h"

#include <QApplication>
#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace {
const QString kStillRunningTitle = u"Zira Device Discovery"_s;
const QString kStillRunningText = u"O programa continua monitorando os dispositivos na bandeja do sistema. "
                                  u"Para encerrá-lo, use \"Sair\" no menu do ícone."_s;
} // namespace

CloseToTray::CloseToTray(QWidget& window, QApplication& app, BackgroundMonitor& monitor)
    : QObject(&window)
    , _window(window)
    , _app(app)
    , _monitor(monitor) {
    setObjectName(u"closeToTray"_s);
    _window.installEventFilter(this);
    _settingWatch = _monitor.isEnabled().observe([this](const bool&) { _followSetting(); });
    _trayWatch = _monitor.trayAvailability().observe([this](const bool& available) {
        _followSetting();
        // A window hidden into a tray that has gone could never be opened again.
        if (!available && _hiddenInTray)
            openWindow();
    });
    _openWatch = _monitor.tray().openRequested.connect([this] { openWindow(); });
    _quitWatch = _monitor.tray().quitRequested.connect([this] { quit(); });
    _followSetting();
}

CloseToTray::~CloseToTray() = default;

void CloseToTray::_followSetting() {
    // A window hidden in the tray is no reason to end the program; the menu's "Sair" is.
    _app.setQuitOnLastWindowClosed(!_monitor.keepsRunningWhenClosed());
}

void CloseToTray::openWindow() {
    _hiddenInTray = false;
    showAsActiveWindow(_window);
}

void CloseToTray::quit() {
    _quitting = true;
    _window.close();
    QCoreApplication::quit();
}

bool CloseToTray::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &_window || event->type() != QEvent::Close || _quitting)
        return QObject::eventFilter(watched, event);
    // Looked at now rather than at the last periodic look: the tray may have gone since, and a
    // window closed into it would leave the program running unseen.
    _monitor.checkTray();
    if (_monitor.keepsRunningWhenClosed()) {
        event->ignore();
        _window.hide();
        _hiddenInTray = true;
        // Said once a run, the first time: a window that vanishes looks like a program that ended.
        if (!_toldOnce) {
            _toldOnce = true;
            _monitor.tray().showMessage(kStillRunningTitle, kStillRunningText, false);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

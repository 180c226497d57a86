#pragma once

#include "core/subscription.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class BackgroundMonitor;
class QApplication;

// Between the window and the tray while the background watch is on: closing the window hides it
// and the program goes on in the tray; "Abrir" brings the window back and "Sair" ends the
// program. With the watch off, or without a tray, closing the window ends the program as before;
// a tray that goes away while the program runs counts as none from then on.
class CloseToTray : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseToTray)

public:
    // Lives as long as `window`, whose child it becomes.
    CloseToTray(QWidget& window, QApplication& app, BackgroundMonitor& monitor);
    ~CloseToTray() override;

    void openWindow();
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _followSetting();

    QWidget& _window;
    QApplication& _app;
    BackgroundMonitor& _monitor;
    bool _quitting = false;
    bool _hiddenInTray = false;
    bool _toldOnce = false;
    Subscription _settingWatch;
    Subscription _trayWatch;
    Subscription _openWatch;
    Subscription _quitWatch;
};

#pragma once

#include "core/subscription.h"
#include "presentation/theme/page_palette.h"

#include <QWidget>

class BackgroundMonitor;
class QCheckBox;
class QLabel;

// "Monitorar em segundo plano" under the list of "Meus Dispositivos": the switch of the
// background watch, and, while the desktop has no tray to hide the window into, a line that says
// the window stays open.
class BackgroundMonitorSwitch : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundMonitorSwitch)

public:
    BackgroundMonitorSwitch(BackgroundMonitor& monitor, const PagePalette& palette,
                            QWidget* parent = nullptr);
    ~BackgroundMonitorSwitch() override;

    void setPagePalette(const PagePalette& palette);
    QCheckBox* checkBox() const { return _check; }
    QLabel* noTrayNote() const { return _noTrayNote; }

private:
    void _refresh();

    BackgroundMonitor& _monitor;
    QCheckBox* _check = nullptr;
    QLabel* _noTrayNote = nullptr;
    Subscription _watch;
    Subscription _trayWatch;
};

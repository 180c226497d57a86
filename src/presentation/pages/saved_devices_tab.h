#pragma once

#include "presentation/shell/notice.h"
#include "presentation/theme/page_palette.h"

#include <QString>
#include <QWidget>

class BackgroundMonitorSwitch;
class MyEquipmentsController;
class MyEquipmentsView;
class PageDialogs;
class ServiceRegistry;

// "Meus Dispositivos": the groups of saved devices and, where the program watches in the
// background, its switch. Built on the tab's first visit; its dialogs open in the page's dialog
// host, and what it must tell the user it emits as a notice.
class SavedDevicesTab : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedDevicesTab)

public:
    SavedDevicesTab(ServiceRegistry& registry, MyEquipmentsController& controller, PageDialogs& dialogs,
                    const PagePalette& palette, QWidget* parent = nullptr);

    MyEquipmentsView& view() const { return *_view; }
    void setPagePalette(const PagePalette& palette);
    // Scrolls to a saved device and selects it.
    void revealEquipment(const QString& equipmentId);
    void focusSearch();

signals:
    void noticeRequested(const SnackbarNotice& notice);

private:
    void _forwardRequests(MyEquipmentsController& controller, PageDialogs& dialogs);

    MyEquipmentsView* _view = nullptr;
    BackgroundMonitorSwitch* _monitorSwitch = nullptr;
};

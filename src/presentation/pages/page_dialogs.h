#pragma once

#include "presentation/pages/page_services.h"
#include "presentation/shell/notice.h"
#include "presentation/theme/page_palette.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class Device;
class ModalDialog;
class MyEquipmentsController;
class QWidget;
class SavedEquipment;
class ServiceRegistry;

// The page's dialog host: every dialog of either tab opens here, in the page's colours, with its
// notices handed on to the banner (noticeRequested), and so does the browser. A dialog is given
// the widget it belongs to as its context; none means the page.
class PageDialogs : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageDialogs)

public:
    // `savedDevices` hands the saved devices' controller, built on first use and followed by the
    // page; `follow` has the page follow one that was handed in.
    PageDialogs(ServiceRegistry& registry, PageServices services, QWidget* page,
                std::function<std::shared_ptr<MyEquipmentsController>()> savedDevices,
                std::function<void(MyEquipmentsController&)> follow);

    QWidget* page() const { return _page; }
    const PagePalette& palette() const { return _palette; }
    void setPagePalette(const PagePalette& palette) { _palette = palette; }
    const std::shared_ptr<FileDialogs>& files() const { return _files; }

    // Opens a device's web page in the user's browser. Only http and https addresses of a plain
    // host and port are handed to the system (deviceWebPageUrl): a saved address can come from a
    // file made elsewhere and a port from any reply, and a click must never start a local
    // program or reach another host.
    QCoro::Task<> openWebPage(QPointer<QWidget> context, QString url);

    // The discovery tab's: a device's details, saving it to "Meus Dispositivos", and "Diagnóstico
    // da busca" (what the last scan sent and heard, per adapter).
    void showDeviceInfo(QWidget* context, const Device& device);
    QCoro::Task<> showAddDiscovered(QPointer<QWidget> context, Device device);
    void showScanDiagnosis();

    // The dialogs of "Meus Dispositivos": groups, then saved devices. None waits for its dialog.
    void showAddGroup(QWidget* context, MyEquipmentsController& controller);
    void showEditGroup(QWidget* context, MyEquipmentsController& controller, QString groupId,
                       const QString& groupName);
    void confirmDeleteGroup(QWidget* context, MyEquipmentsController& controller, QString groupId,
                            const QString& groupName);
    void showExportGroup(QWidget* context, MyEquipmentsController& controller, QString groupId,
                         const QString& groupName);
    QCoro::Task<> showManualAdd(QPointer<QWidget> context, MyEquipmentsController& controller);
    void showEditEquipment(QWidget* context, MyEquipmentsController& controller, SavedEquipment device);
    void showMoveGroup(QWidget* context, MyEquipmentsController& controller, SavedEquipment device);
    // The Delete key on a saved device asks before the device and its history go.
    void confirmRemoveEquipment(QWidget* context, MyEquipmentsController& controller,
                                const SavedEquipment& device);
    void confirmDiscardSetAside(QWidget* context, MyEquipmentsController& controller);
    // "Histórico" of a saved device; its "Exportar CSV" asks the same save dialog as the list's.
    void showHistory(QWidget* context, MyEquipmentsController& controller, SavedEquipment device);

signals:
    void noticeRequested(const SnackbarNotice& notice);

private:
    // Shows a dialog of the page, with its notices going to the banner.
    void _present(ModalDialog* dialog);
    QWidget* _contextOr(QWidget* context) const { return context ? context : _page; }
    void _tell(const QString& title, const QString& message, bool isError = false);

    ServiceRegistry& _registry;
    std::shared_ptr<Browser> _browser;
    std::shared_ptr<ImageLoader> _images;
    std::shared_ptr<FileDialogs> _files;
    QWidget* _page;
    PagePalette _palette;
    std::function<std::shared_ptr<MyEquipmentsController>()> _savedDevices;
    std::function<void(MyEquipmentsController&)> _follow;
};

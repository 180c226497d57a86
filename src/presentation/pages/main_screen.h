#pragma once

#include "core/observable.h"
#include "presentation/shell/notice.h"
#include "presentation/theme/page_palette.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <utility>

class Browser;
class Device;
class DeviceSearchField;
class RangeSweepBar;
class FileDialogs;
class FocusRing;
class ImageLoader;
class DeviceController;
class FilterButton;
class PageHeader;
class QMenu;
class QStackedWidget;
class QToolButton;
class ScanButton;
class ServiceRegistry;
class SnackbarHost;
class MyEquipmentsController;
class SavedEquipment;
class SavedDeviceMatcher;
class StatCard;
class WarningBadge;
class DeviceTableCard;
class ModalDialog;
class MyEquipmentsView;
class BackgroundMonitorSwitch;
class SystemTray;

// What the page hands work to outside the program: the browser, the picture server, and the
// save dialog of the found-devices list (the platform's own when none is given).
struct PageServices {
    std::shared_ptr<Browser> browser;
    std::shared_ptr<ImageLoader> images;
    std::shared_ptr<FileDialogs> files;
    // The notification area, for the background watch; none means a desktop without one.
    std::shared_ptr<SystemTray> tray{};
};

// The program's one page: the header with the tabs and the theme switch, and the body of the
// tab on show. It keeps no data of its own: everything comes from the controllers, which it
// asks the registry for whenever it needs them.
class MainScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainScreen)

public:
    static constexpr int kDiscoveryTab = PageTabs::kDiscovery;
    static constexpr int kMyDevicesTab = PageTabs::kMyDevices;

    MainScreen(ServiceRegistry& registry, PageServices services, QWidget* parent = nullptr);
    ~MainScreen() override;

    // The tab on show: 0 for "Encontrar Dispositivos", 1 for "Meus Dispositivos"; 0 at start.
    // Setting it shows that tab; the controllers hear of it through activeTabChanged.
    Observable<int>& activeTab() { return _activeTab; }
    const Observable<int>& activeTab() const { return _activeTab; }
    // The page's entry point for the banner: every notice of a controller or a dialog comes
    // here. Queues it and returns at once.
    void showCompactSnackbar(const QString& title, const QString& message, bool isError = false);
    void showSnackbar(const SnackbarNotice& notice);

    // Opens a device's web page in the user's browser. Only http and https addresses of a plain
    // host and port are handed to the system (deviceWebPageUrl): a saved address can come from a
    // file made elsewhere and a port from any reply, and a click must never start a local
    // program or reach another host.
    QCoro::Task<> _openWebPage(QPointer<QWidget> context, QString url);

    void _showDeviceInfo(QWidget* context, const Device& device);
    // "Diagnóstico da busca": what the last scan sent and heard, per adapter.
    void _showScanDiagnosis();
    // Writes the devices the table shows, in its order, to a CSV or JSON file the user picks.
    QCoro::Task<> _exportDeviceList();
    QCoro::Task<> _showAddDiscoveredModal(QPointer<QWidget> context, Device device);

    // The dialogs of "Meus Dispositivos": groups, then saved devices. None waits for its dialog.
    void _showAddGroupModal(QWidget* context, MyEquipmentsController& controller);
    void _showEditGroupModal(QWidget* context, MyEquipmentsController& controller, QString groupId,
                             const QString& groupName);
    void _confirmDeleteGroup(QWidget* context, MyEquipmentsController& controller, QString groupId,
                             const QString& groupName);
    void _showExportGroupModal(QWidget* context, MyEquipmentsController& controller, QString groupId,
                               const QString& groupName);
    QCoro::Task<> _showManualAddDialog(QPointer<QWidget> context, MyEquipmentsController& controller);
    void _showEditEquipmentModal(QWidget* context, MyEquipmentsController& controller, SavedEquipment device);
    void _showMoveGroupModal(QWidget* context, MyEquipmentsController& controller, SavedEquipment device);
    // The Delete key on a saved device asks before the device and its history go.
    void _confirmRemoveEquipment(QWidget* context, MyEquipmentsController& controller,
                                 const SavedEquipment& device);
    // "Histórico" of a saved device; its "Exportar CSV" asks the same save dialog as the list's.
    void _confirmDiscardSetAside(QWidget* context, MyEquipmentsController& controller);
    void _showHistoryModal(QWidget* context, MyEquipmentsController& controller, SavedEquipment device);

    // Null until something was found: the saved devices are read once there is a scan to
    // compare them with.
    SavedDeviceMatcher* savedDeviceMatcher() const { return _savedMatcher.get(); }

    // The filter menu as the filter button opens it; public so that it can be looked at
    // without a click.
    QMenu* _buildFilterMenu();

signals:
    // The tab on show changed; the saved devices' controller follows it.
    void activeTabChanged(int tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeviceController& _deviceController();
    // The saved devices' controller, built on first use and followed (_follow).
    std::shared_ptr<MyEquipmentsController> _myEquipmentsController();
    // Hears the controller's notices and tells it the tab on show, once, whoever built it: every
    // entry point that is handed the controller goes through here.
    void _follow(MyEquipmentsController& controller);
    // Shows a dialog of the page, with its notices going to the banner.
    void _present(ModalDialog* dialog);
    QWidget* _buildControlBar();
    QWidget* _buildDeviceTableCard();
    QWidget* _buildMyEquipmentsView();
    QWidget* _buildDiscoveryTab();
    void _applyPalette();
    void _refreshControlBar();
    void _showFilterMenu();
    void _toggleTheme();
    void _followSavedDevices();
    void _showSavedDevice(const QString& equipmentId);
    bool _isDarkMode();
    QWidget* _buildListActions(QWidget* tab);
    void _installShortcuts();
    // Whether keys meant for the discovery tab may act: it is shown and no dialog is over it.
    bool _discoveryKeysApply() const;
    bool _dialogOpen() const;
    void _refreshExportButton();

    ServiceRegistry& _registry;
    std::shared_ptr<Browser> _browser;
    std::shared_ptr<ImageLoader> _images;
    std::shared_ptr<FileDialogs> _files;
    PagePalette _palette;
    PageHeader* _header = nullptr;
    QStackedWidget* _body = nullptr;
    StatCard* _foundCard = nullptr;
    WarningBadge* _zeroMacBadge = nullptr;
    WarningBadge* _ipConflictBadge = nullptr;
    FilterButton* _filterButton = nullptr;
    ScanButton* _scanButton = nullptr;
    DeviceTableCard* _tableCard = nullptr;
    QToolButton* _clearButton = nullptr;
    QToolButton* _exportButton = nullptr;
    QToolButton* _diagnosisButton = nullptr;
    DeviceSearchField* _searchField = nullptr;
    RangeSweepBar* _rangeSweepBar = nullptr; // only where a sweep controller is registered
    QList<FocusRing*> _focusRings;
    // Moved up to the window, which may take it down before the page.
    QPointer<SnackbarHost> _snackbars;
    QWidget* _myDevicesTab = nullptr;
    MyEquipmentsView* _myDevicesView = nullptr;
    BackgroundMonitorSwitch* _monitorSwitch = nullptr;
    std::shared_ptr<SavedDeviceMatcher> _savedMatcher;
    Observable<int> _activeTab{kDiscoveryTab};
    // The saved devices' controller once it was wired to this page.
    QPointer<MyEquipmentsController> _wiredMyEquipments;
    struct Watches;
    std::unique_ptr<Watches> _watches;
};

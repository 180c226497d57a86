#pragma once

#include "core/observable.h"
#include "presentation/pages/page_services.h"
#include "presentation/shell/notice.h"
#include "presentation/theme/page_palette.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class DiscoveryTab;
class MyEquipmentsController;
class PageDialogs;
class PageHeader;
class QStackedWidget;
class SavedDevicesTab;
class ServiceRegistry;
class SnackbarHost;

// The program's one page, a shell: the header with the tabs and the theme switch, the body of the
// tab on show, the banner, and the host of every dialog. The two tabs are widgets of their own
// (DiscoveryTab, SavedDevicesTab). It keeps no data of its own: everything comes from the
// controllers, which it asks the registry for whenever it needs them.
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

    // Where every dialog of the page opens.
    PageDialogs& dialogs() const { return *_dialogs; }
    DiscoveryTab& discoveryTab() const { return *_discoveryTab; }
    // Null until "Meus Dispositivos" was first shown.
    SavedDevicesTab* savedDevicesTab() const { return _savedDevicesTab; }

signals:
    // The tab on show changed; the saved devices' controller follows it.
    void activeTabChanged(int tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The saved devices' controller, built on first use and followed (_follow).
    std::shared_ptr<MyEquipmentsController> _myEquipmentsController();
    // Hears the controller's notices and tells it the tab on show, once, whoever built it: every
    // entry point that is handed the controller goes through here.
    void _follow(MyEquipmentsController& controller);
    void _showTab(int tab);
    void _showSavedDevice(const QString& equipmentId);
    void _applyPalette();
    void _toggleTheme();
    bool _isDarkMode();
    void _installShortcuts();
    // Whether keys meant for the discovery tab may act: it is shown and no dialog is over it.
    bool _discoveryKeysApply() const;
    bool _dialogOpen() const;

    ServiceRegistry& _registry;
    PagePalette _palette;
    PageHeader* _header = nullptr;
    QStackedWidget* _body = nullptr;
    PageDialogs* _dialogs = nullptr;
    DiscoveryTab* _discoveryTab = nullptr;
    SavedDevicesTab* _savedDevicesTab = nullptr;
    // Moved up to the window, which may take it down before the page.
    QPointer<SnackbarHost> _snackbars;
    Observable<int> _activeTab{kDiscoveryTab};
    // The saved devices' controller once it was wired to this page.
    QPointer<MyEquipmentsController> _wiredMyEquipments;
    std::vector<Subscription> _subscriptions;
};

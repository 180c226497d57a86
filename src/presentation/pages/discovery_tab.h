#pragma once

#include "core/observable.h"
#include "presentation/shell/notice.h"
#include "presentation/theme/page_palette.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class DeviceController;
class DeviceSearchField;
class RangeSweepBar;
class DeviceTableCard;
class FilterButton;
class FocusRing;
class MyEquipmentsController;
class PageDialogs;
class QMenu;
class QToolButton;
class SavedDeviceMatcher;
class ScanButton;
class ServiceRegistry;
class StatCard;
class WarningBadge;

// "Encontrar Dispositivos": the control bar (found devices, warnings, the filter, the scan), the
// table of found devices, and under it the search and the list's own actions. Its dialogs open
// in the page's dialog host; what it must tell the user it emits as a notice.
class DiscoveryTab : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiscoveryTab)

public:
    // `savedDevices` hands the saved devices' controller, built on first use.
    DiscoveryTab(ServiceRegistry& registry, PageDialogs& dialogs,
                 std::function<std::shared_ptr<MyEquipmentsController>()> savedDevices,
                 const PagePalette& palette, QWidget* parent = nullptr);
    ~DiscoveryTab() override;

    void setPagePalette(const PagePalette& palette);
    // Puts the cursor in the search with its text selected, as Ctrl+F does.
    void focusSearch();
    // The filter menu as the filter button opens it; public so that it can be looked at
    // without a click.
    QMenu* buildFilterMenu();
    // Writes the devices the table shows, in its order, to a CSV or JSON file the user picks.
    QCoro::Task<> exportDeviceList();
    // Null until something was found: the saved devices are read once there is a scan to
    // compare them with.
    SavedDeviceMatcher* savedDeviceMatcher() const { return _savedMatcher.get(); }

signals:
    void noticeRequested(const SnackbarNotice& notice);
    // A row's "Salvo" tag was followed: the page shows that device in "Meus Dispositivos".
    void showSavedDeviceRequested(const QString& equipmentId);

private:
    DeviceController& _deviceController();
    void _tell(const QString& title, const QString& message, bool isError = false);
    QWidget* _buildControlBar();
    QWidget* _buildDeviceTableCard();
    QWidget* _buildListActions();
    void _refreshControlBar();
    void _refreshExportButton();
    void _showFilterMenu();
    void _followSavedDevices();

    ServiceRegistry& _registry;
    PageDialogs& _dialogs;
    std::function<std::shared_ptr<MyEquipmentsController>()> _savedDevices;
    PagePalette _palette;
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
    std::shared_ptr<SavedDeviceMatcher> _savedMatcher;
    struct Watches;
    std::unique_ptr<Watches> _watches;
};

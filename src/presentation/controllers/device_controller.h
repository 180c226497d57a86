#pragma once

#include "core/controller.h"
#include "core/lifetime.h"
#include "core/observable.h"
#include "domain/entities/device.h"
#include "domain/entities/found_device_limit.h"
#include "domain/entities/found_device_rows.h"
#include "domain/queries/device_list_query.h"
#include "domain/repositories/device_repository.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/shell/notice.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The state of the discovery tab: the devices found, whether a scan runs, the category filter,
// and how the table is searched and sorted. What the user must be told (a full list, no adapter
// to scan through) goes out as a notice.
class DeviceController : public NoticeSource, public Controller {
    Q_OBJECT

public:
    // How long replies are awaited after the requests have gone out.
    static constexpr std::chrono::milliseconds kScanWindow = DiscoverDevices::kScanWindow;
    // Rows the list holds at most, the bound every part of the discovery side keeps: replies of
    // new devices past it are counted and reported, never listed. Replies of devices already
    // listed still update their rows.
    static constexpr qsizetype kMaxFoundDevices = ::kMaxFoundDevices;
    // New devices left out are reported once the replies have settled, and no more often than
    // this, so that a long flood cannot fill the banner queue.
    static constexpr std::chrono::milliseconds kLeftOutReportInterval{10000};

    DeviceController(std::shared_ptr<DiscoverDevices> discoverDevices,
                     std::shared_ptr<DeviceRepository> repository,
                     qsizetype maxFoundDevices = kMaxFoundDevices);

    // One row per device as its identity tells them apart (a configured MAC address; an unset or
    // factory-default one with its IP address), in order of first arrival. Changed only by this controller,
    // which keeps its look-up tables in step with it.
    const ObservableList<Device>& devices() const { return _devices; }
    Observable<bool>& isScanning() { return _isScanning; }
    const Observable<bool>& isScanning() const { return _isScanning; }
    ObservableSet<QString>& selectedCategories() { return _selectedCategories; }
    const ObservableSet<QString>& selectedCategories() const { return _selectedCategories; }
    // The text typed into the table's search field, as typed; empty shows every device.
    Observable<QString>& searchText() { return _searchText; }
    const Observable<QString>& searchText() const { return _searchText; }
    // The table's order; none is the order of arrival.
    Observable<DeviceSortOrder>& sortOrder() { return _sortOrder; }
    const Observable<DeviceSortOrder>& sortOrder() const { return _sortOrder; }

    // Clears the list and scans; a request while a scan runs is ignored. Never fails.
    QCoro::Task<> startDiscovery();
    void clearDevices();
    void toggleCategory(const QString& name);
    void clearCategoryFilter();
    void setSearchText(const QString& text) { _searchText.set(text); }
    // Ascending, then descending, then back to the order of arrival.
    void cycleSort(DeviceSortColumn column) { _sortOrder.set(_sortOrder.value().next(column)); }

    QList<Device> filteredDevices() const;
    // The devices the table shows, in its order: those that pass the category filter and the
    // search, sorted by the chosen column (equal keys in order of arrival).
    QList<Device> visibleDevices() const;
    // The display names of the models that pass the category filter; empty when no category is
    // selected, and then every model passes.
    QSet<QString> allowedModelNames() const;
    // How many addresses are used by more than one listed device.
    int ipConflictCount() const { return _conflictingIpCount; }
    bool hasIpConflict(const QString& address) const { return _ipUseCounts.value(address) > 1; }
    QList<QString> allCategories() const;
    // What the last scan sent and heard, as its diagnosis shows it.
    ScanReport lastScanReport() const { return _repository->lastScanReport(); }
    // Told when that report changed, at most once per turn of the event loop.
    [[nodiscard]] Subscription observeScanReport(std::function<void()> callback) const {
        return _repository->observeScanReport(std::move(callback));
    }

    void onInit() override { _initSubscriptions(); }
    void onClose() override;

private:
    void _initSubscriptions();
    void _onDeviceDiscovered(const Device& device);
    void _clearDeviceList();
    void _countIp(const QString& address, int delta);
    void _countLeftOut();
    void _reportLeftOut();

    ObservableList<Device> _devices;
    Observable<bool> _isScanning{false};
    ObservableSet<QString> _selectedCategories;
    Observable<QString> _searchText;
    Observable<DeviceSortOrder> _sortOrder;
    std::shared_ptr<DiscoverDevices> _discoverDevices;
    std::shared_ptr<DeviceRepository> _repository;
    std::optional<Subscription> _devicesSubscription;

    // Kept so that merging a reply and the conflict questions cost the same for 10 devices or
    // 100,000: the row of each key, and how many rows use each IP address.
    FoundDeviceRows _rows;
    QHash<QString, int> _ipUseCounts;
    int _conflictingIpCount = 0;

    qsizetype _maxFoundDevices;
    qsizetype _leftOutCount = 0; // new devices not listed since the last report
    QTimer _leftOutReport;
    QElapsedTimer _sinceLastReport;
    LifetimeToken _lifetime;
};

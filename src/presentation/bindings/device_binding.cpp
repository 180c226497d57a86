/*
 * Tells the registry how to build the discovery side: a factory for each data source, repository,
 * use case and controller. A factory that needs another object asks the registry for it when it
 * runs, so the first request for a controller pulls in the chain below it and the order of
 * registration does not matter. The factories hold the registry by reference and must not run
 * after it is gone.
 */
#include "presentation/bindings/device_binding.h"

#include "core/preference_store.h"
#include "core/service_registry.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/datasources/reachability_history_store.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/background_monitor.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/controllers/range_sweep_controller.h"
#include "presentation/widgets/common/native_file_dialogs.h"

void DeviceBinding::dependencies() {
    // The factories capture this reference to the registry, not the binding, so the binding itself
    // may be gone by the time they run.
    ServiceRegistry& registry = _registry;
    registry.lazyPut<DeviceUdpDatasource>([] {
        return std::make_shared<DeviceUdpDatasourceImpl>(
            kDiscoveryPort, QHostAddress(QHostAddress::Broadcast), systemNetworkAdapters);
    });
    registry.lazyPut<DeviceRepository>([&registry] {
        auto repository = std::make_shared<DeviceRepositoryImpl>(registry.find<DeviceUdpDatasource>());
        // Every scan also asks the saved devices that no broadcast reaches, wherever they are.
        repository->setFollowedAddresses([&registry] {
            // Read afresh at each call, so an edited list counts at once and building the
            // repository does not build the saved devices' controller.
            QStringList addresses;
            for (const SavedEquipment& saved : registry.find<MyEquipmentsController>()->equipments().items())
                addresses.append(saved.ip());
            return addresses;
        });
        return repository;
    });
    registry.lazyPut<DiscoverDevices>(
        [&registry] { return std::make_shared<DiscoverDevices>(registry.find<DeviceRepository>()); });
    // The history file is opened on its first write or read, beside the event loop.
    registry.lazyPut<ReachabilityHistoryRepository>(
        [] { return std::make_shared<ReachabilityHistoryStore>(ReachabilityHistoryStore::defaultPath()); });
    // The stores it reads are opened only when they are first needed.
    registry.lazyPut<MyEquipmentsController>([&registry] {
        return std::make_shared<MyEquipmentsController>(
            std::make_shared<SettingsPreferenceStore>(), std::make_shared<NativeFileDialogs>(), canConnect,
            systemTimeSource(), registry.find<ReachabilityHistoryRepository>());
    });
    registry.lazyPut<BackgroundMonitor>([&registry] {
        // The tray is optional, and looked up when the monitor is built: it has to be registered
        // before that. A null one makes the monitor fall back to its NoSystemTray.
        auto tray = registry.isRegistered<SystemTray>() ? registry.find<SystemTray>() : nullptr;
        // The saved devices go in as a function, not an object, so that a monitor that stays off
        // does not get their controller built.
        return std::make_shared<BackgroundMonitor>(
            std::make_shared<SettingsPreferenceStore>(),
            [&registry] { return registry.find<MyEquipmentsController>(); }, std::move(tray));
    });
    registry.lazyPut<RangeSweepController>([&registry] {
        // Asks for the same repository type as the discovery tab's controller, while its
        // preference store is an object of its own.
        return std::make_shared<RangeSweepController>(registry.find<DeviceRepository>(),
                                                      std::make_shared<SettingsPreferenceStore>(),
                                                      systemTimeSource());
    });
    registry.lazyPut<DeviceController>([&registry] {
        auto discoverDevices = registry.find<DiscoverDevices>();
        auto repository = registry.find<DeviceRepository>();
        return std::make_shared<DeviceController>(std::move(discoverDevices), std::move(repository));
    });
}

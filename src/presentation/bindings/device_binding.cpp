#include "presentation/bindings/device_binding.h"

#include "core/file_dialogs.h"
#include "core/preference_store.h"
#include "core/service_registry.h"
#include "data/datasources/device_udp_datasource.h"
#include "data/repositories/device_repository_impl.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"

void DeviceBinding::dependencies() {
    ServiceRegistry& registry = _registry;
    registry.lazyPut<DeviceUdpDatasource>([] {
        return std::make_shared<DeviceUdpDatasourceImpl>(
            kDiscoveryPort, QHostAddress(QHostAddress::Broadcast), systemNetworkAdapters);
    });
    registry.lazyPut<DeviceRepository>(
        [&registry] { return std::make_shared<DeviceRepositoryImpl>(registry.find<DeviceUdpDatasource>()); });
    registry.lazyPut<DiscoverDevices>(
        [&registry] { return std::make_shared<DiscoverDevices>(registry.find<DeviceRepository>()); });
    // Asks the registry for nothing: the store it reads is opened only when it is first needed.
    registry.lazyPut<MyEquipmentsController>([] {
        return std::make_shared<MyEquipmentsController>(std::make_shared<SettingsPreferenceStore>(),
                                                        std::make_shared<NativeFileDialogs>());
    });
    registry.lazyPut<DeviceController>([&registry] {
        auto discoverDevices = registry.find<DiscoverDevices>();
        auto repository = registry.find<DeviceRepository>();
        return std::make_shared<DeviceController>(std::move(discoverDevices), std::move(repository));
    });
}

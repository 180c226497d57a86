#include "presentation/bindings/device_binding.h"

#include "core/service_registry.h"
#include "data/datasources/device_udp_datasource.h"
#include "domain/repositories/device_repository.h"
#include "domain/usecases/discover_devices.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/controllers/my_equipments_controller.h"

#include <QTest>

class DeviceBindingTest : public QObject {
    Q_OBJECT

private slots:
    void dependencies_registerWithoutBuilding_firstRequestBuildsTheChainOnce() {
        ServiceRegistry registry;
        DeviceBinding(registry).dependencies();
        QVERIFY(registry.isRegistered<DeviceUdpDatasource>());
        QVERIFY(registry.isRegistered<DeviceRepository>());
        QVERIFY(registry.isRegistered<DiscoverDevices>());
        QVERIFY(registry.isRegistered<DeviceController>());
        QVERIFY(!registry.isCreated<DeviceUdpDatasource>());
        QVERIFY(!registry.isCreated<DeviceController>());

        const auto controller = registry.find<DeviceController>();
        QVERIFY(registry.isCreated<DeviceUdpDatasource>());
        QVERIFY(registry.isCreated<DeviceRepository>());
        QVERIFY(registry.isCreated<DiscoverDevices>());
        QCOMPARE(registry.find<DeviceController>().get(), controller.get());

        // The socket is bound as soon as the repository exists, before any scan. Binding sends
        // nothing; the port is shared, so a running program does not make this fail.
        const auto transport =
            std::dynamic_pointer_cast<DeviceUdpDatasourceImpl>(registry.find<DeviceUdpDatasource>());
        QVERIFY(transport);
        QCOMPARE(transport->localPort(), kDiscoveryPort);
        QVERIFY(!controller->isScanning().value());
        // Discovery alone never builds the saved-devices side, so the store is not even read.
        QVERIFY(registry.isRegistered<MyEquipmentsController>());
        QVERIFY(!registry.isCreated<MyEquipmentsController>());
    }

    void dependencies_runTwice_keepTheFirstInstances() {
        ServiceRegistry registry;
        DeviceBinding(registry).dependencies();
        const auto first = registry.find<DeviceRepository>();
        DeviceBinding(registry).dependencies();
        QCOMPARE(registry.find<DeviceRepository>().get(), first.get());
    }
};

QTEST_GUILESS_MAIN(DeviceBindingTest)
#include "device_binding_test.moc"

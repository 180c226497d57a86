#pragma once

// The found-devices card over a real DeviceController, fed by a stand-in repository, for the
// widget tests of the card, its model and its delegate.

#include "domain/entities/model_catalogue.h"
#include "presentation/controllers/device_controller.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_header.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "support/fake_device_repository.h"
#include "support/find_child.h"
#include "support/recording_paint_device.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QTest>

#include <memory>

inline Device device(const QString& mac, const QString& ip, const QString& modelo = QStringLiteral("1")) {
    return Device(DeviceFields{.host = QStringLiteral("h"), .mac = mac, .ip = ip, .modelo = modelo});
}

inline QString modelOf(const QString& category) {
    for (const auto& entry : ModelCatalogue::categories()) {
        if (entry.name == category)
            return QString::number(entry.memberIds.front());
    }
    return {};
}

inline QStringList macsOf(const QList<Device>& devices) {
    QStringList macs;
    for (const auto& d : devices)
        macs.append(d.mac());
    return macs;
}

// A controller over the fake repository and the card over it, shown at the window's size.
struct DeviceTableFixture {
    DeviceTableFixture() {
        controller->onInit();
        card = std::make_unique<DeviceTableCard>(*controller);
        card->resize(1000, 600);
        card->show();
    }

    // Pushes devices as replies and waits until the card's model shows them.
    void arrive(const QList<Device>& devices) {
        QVERIFY(repository->arrive(devices));
        settle();
    }
    void settle() { QTRY_VERIFY(!model()->hasPendingChanges()); }

    // The parts of the card, found by their names.
    template <typename T> T* part(const char* name) const {
        return child<T>(card.get(), QString::fromLatin1(name));
    }
    DeviceTableModel* model() const { return part<DeviceTableModel>("deviceTableModel"); }
    DeviceTableDelegate* delegate() const { return part<DeviceTableDelegate>("deviceTableDelegate"); }
    DeviceTableHeader* header() const { return part<DeviceTableHeader>("deviceTableHeader"); }
    QListView* list() const { return part<QListView>("deviceList"); }
    QString emptyTitle() const { return part<QLabel>("emptyTitle")->text(); }
    QString emptyHint() const { return part<QLabel>("emptyHint")->text(); }

    QStringList shownMacs() const {
        QStringList macs;
        for (int row = 0; row < model()->rowCount(); ++row)
            macs.append(model()->deviceAt(row).mac());
        return macs;
    }
    QRect rowRect(int row) const { return list()->visualRect(model()->index(row)); }
    DeviceTableDelegate::RowGeometry geometry(int row) const {
        return delegate()->rowGeometry(rowRect(row), model()->deviceAt(row), model()->hasIpConflict(row));
    }
    QWidget* viewport() const { return list()->viewport(); }

    // What the delegate draws for one row.
    PaintRecord paintRow(int row) const {
        RecordingPaintDevice target(QSize(1000, 200));
        QPainter painter(&target);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), rowRect(row).size());
        delegate()->paint(&painter, option, model()->index(row));
        painter.end();
        return target.record();
    }

    std::shared_ptr<FakeDeviceRepository> repository = std::make_shared<FakeDeviceRepository>();
    std::unique_ptr<DeviceController> controller =
        std::make_unique<DeviceController>(std::make_shared<DiscoverDevices>(repository), repository);
    std::unique_ptr<DeviceTableCard> card;
};

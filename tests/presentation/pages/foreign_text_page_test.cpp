// Texts from a device, a file or the store, in the window as the program builds it: their
// bidirectional overrides and embeddings never reorder what is shown (the table's every column,
// the details, the saved list, its dialogs and banners), while the copy and the exports keep the
// text as received, byte for byte.

#include "presentation/widgets/discovery/device_info_dialog.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/my_devices/equipment_dialogs.h"
#include "presentation/widgets/my_devices/group_dialogs.h"
#include "presentation/widgets/my_devices/history_dialog.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "support/my_devices_dialogs_support.h"
#include "support/page_fixture.h"
#include "support/recording_paint_device.h"
#include "support/saved_devices_list.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;
using my_devices::findOpen;

namespace {

// A name that reads "evilexe.jpg" when its override is obeyed.
const QString kOverridden = u"\u202Eevil\u202Dgpj.exe"_s;
// Only the two controls are gone; the letters keep the order in which they were sent, so the real
// ending ".exe" stays last.
const QString kOverriddenShown = u"evilgpj.exe"_s;
const QString kGroupName = u"Loja\u202E 2"_s;
const QString kGroupNameShown = u"Loja 2"_s;

// Every field of a reply with an override or an embedding in it, and the same as it must show.
struct Field {
    // Names the field in failure messages only; nothing is looked up by it.
    const char* column;
    QString received;
    QString shown;
};
const QList<Field> kFields = {
    {"host", kOverridden, kOverriddenShown},
    {"model", u"\u202Ezyx"_s, u"Modelo zyx"_s},
    {"MAC", u"AA:BB:\u202ECC:DD\u202C:EE:FF"_s, u"AA:BB:CC:DD:EE:FF"_s},
    {"IP", u"10.0.\u202E0.1"_s, u"10.0.0.1"_s},
    {"port", u"80\u202E80"_s, u"8080"_s},
    {"firmware", u"v2\u202E.1"_s, u"v2.1"_s},
    {"hardware", u"h\u202Dw\u202C3"_s, u"hw3"_s},
};

// Designated initializers have to follow the order in which the members are declared, so modelo,
// at index 1, comes after mac and ip, at 2 and 3.
Device hostileDevice() {
    return Device(DeviceFields{.host = kFields[0].received,
                               .mac = kFields[2].received,
                               .ip = kFields[3].received,
                               .modelo = kFields[1].received,
                               .porta = kFields[4].received,
                               .ziraOs = kFields[5].received,
                               .hardware = kFields[6].received});
}

// The first range holds the embeddings, the overrides and the mark that ends them, the second the
// isolates. Both lie below U+10000, so looking at single UTF-16 units is enough.
bool hasBidiControl(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
}

// The search goes through all levels of the dialog and takes hidden labels too.
QStringList labelTexts(QWidget* dialog) {
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// The labels of `dialog` quote `shown`, and none of them carries a control.
void checkLabels(QWidget* dialog, const QString& shown) {
    // This has to come first, as labelTexts() uses the pointer. A dialog that was not found thus
    // ends the helper with a failure.
    QVERIFY(dialog);
    const QStringList texts = labelTexts(dialog);
    QVERIFY2(std::any_of(texts.cbegin(), texts.cend(), [&](const QString& t) { return t.contains(shown); }),
             qPrintable(texts.join(u" | ")));
    QVERIFY2(std::none_of(texts.cbegin(), texts.cend(), hasBidiControl), qPrintable(texts.join(u" | ")));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Draws one row through the table's own delegate onto a device that records the calls, so the
// tests see the text handed to the painter and not pixels. The width is that of the row in the
// window, and the rectangle is moved to the origin. Apart from it the style option keeps its
// defaults, so the row is painted neither selected nor hovered.
PaintRecord paintTableRow(DeviceTableCard* card, int row) {
    auto* list = child<QListView>(card, u"deviceList"_s);
    auto* model = child<DeviceTableModel>(card, u"deviceTableModel"_s);
    const QRect rect = list->visualRect(model->index(row));
    RecordingPaintDevice target(QSize(rect.width(), 200));
    QPainter painter(&target);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), rect.size());
    child<DeviceTableDelegate>(card, u"deviceTableDelegate"_s)->paint(&painter, option, model->index(row));
    // Painting has to end before the record is read and before the device goes out of scope.
    painter.end();
    return target.record();
}

} // namespace

// The two tests cover the two ways in: a reply from the network and names read from the store.
class ForeignTextPageTest : public QObject {
    Q_OBJECT

private slots:
    void discoveryTab_showsEveryFieldInTheOrderSent_copyAndExportsKeepTheBytes() {
        PageFixture f;
        f.arrive({hostileDevice()});
        auto* model = child<DeviceTableModel>(f.deviceTable(), u"deviceTableModel"_s);
        QTRY_COMPARE(model->rowCount(), 1);

        // The row, column by column, as painted; and as a screen reader has it.
        const PaintRecord painted = paintTableRow(f.deviceTable(), 0);
        // Two checks that need each other: this loop proves that each value is drawn in its shown
        // form, the next that no drawn text, whatever it is, still carries a control.
        for (const Field& field : kFields)
            QVERIFY2(painted.text(field.shown),
                     qPrintable(QLatin1StringView(field.column) + u": "_s + painted.describe()));
        for (const PaintedText& drawn : painted.texts)
            QVERIFY2(!hasBidiControl(drawn.text), qPrintable(painted.describe()));
        QCOMPARE(model->index(0).data(Qt::AccessibleTextRole).toString(), kOverriddenShown);

        // The details: every line as the row shows it.
        f.page->dialogs().showDeviceInfo(f.deviceTable(), model->deviceAt(0));
        auto* details = findOpen<DeviceInfoDialog>(&f.window());
        QVERIFY(details);
        const auto lines = details->infoLines();
        QCOMPARE(lines.at(0).second, kOverriddenShown);
        // The model's line also quotes the number it was given, here without its control, so it
        // differs from the table's column and is checked apart. The loop below therefore starts at
        // index 2.
        QCOMPARE(lines.at(1).second, u"Modelo zyx  (nº: zyx) "_s);
        for (qsizetype i = 2; i < kFields.size(); ++i)
            QCOMPARE(lines.at(i).second, kFields[i].shown);
        checkLabels(details, kOverriddenShown);
        details->dismiss();

        // The copy and the exports are the reply's text, untouched.
        QGuiApplication::clipboard()->setText(DeviceTableCard::rowsText(model->shownDevices()));
        // The host is the first column and a tab ends it, so the copied text must begin with the
        // override itself.
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(kOverridden + u'\t'));
        QTemporaryDir folder;
        f.listDialogs->answers.emplace_back(folder.filePath(u"lista.csv"_s));
        f.listDialogs->answers.emplace_back(folder.filePath(u"lista.json"_s));
        // One type for each of the two exports, in the same order as the paths: CSV first, then
        // JSON.
        f.listDialogs->typeAnswers = {0, 1};
        awaitTask(f.page->discoveryTab().exportDeviceList());
        awaitTask(f.page->discoveryTab().exportDeviceList());
        for (const QString& name : {u"lista.csv"_s, u"lista.json"_s}) {
            const QByteArray written = readAll(folder.filePath(name));
            for (const Field& field : kFields)
                QVERIFY2(written.contains(field.received.toUtf8()),
                         qPrintable(name + u' ' + QLatin1StringView(field.column)));
        }
    }

    void savedDevices_listDialogsAndBanners_showNamesInTheOrderTyped_exportKeepsTheBytes() {
        PageFixture f;
        // Gives the text as a JSON string with its quotes, which is why the %1 below has none. By
        // default dump() leaves characters outside ASCII as they are, so the override enters the
        // store itself and not as an escape.
        const auto json = [](const QString& text) {
            return QString::fromStdString(nlohmann::json(text.toStdString()).dump());
        };
        f.saved.storeRaw(u"saved_groups_v1"_s, u"[{\"id\":\"g1\",\"name\":%1}]"_s.arg(json(kGroupName)));
        // The groupId ties the device to the group "g1", which the row indexes and the group
        // export below count on.
        f.saved.storeRaw(u"saved_equipments_v1"_s,
                         u"[{\"id\":\"1\",\"customName\":%1,\"ip\":\"10.0.0.1\",\"porta\":\"80\","
                         "\"groupId\":\"g1\",\"createdAt\":\"2025-03-07T14:05:09.120\","
                         "\"updatedAt\":\"2025-03-07T14:05:09.120\"}]"_s.arg(json(kOverridden)));
        // The key is address and port. The device answers at first, so that it can later be seen
        // to stop.
        f.saved.network.online.insert(u"10.0.0.1:80"_s, true);
        auto& controller = *f.registry.find<MyEquipmentsController>();
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(f.myDevicesView());
        QTRY_COMPARE(controller.equipments().size(), 1);
        // Waits for a first check to be recorded; the offline banner further down needs a device
        // that was online before.
        QTRY_VERIFY(controller.reachabilityHistory(u"1"_s));
        QCoreApplication::processEvents();
        const SavedEquipment device = controller.equipments().items().front();
        // Loading leaves the name alone: the controls are taken out where it is shown, not where
        // it is stored.
        QCOMPARE(device.customName(), kOverridden);

        // The card and its row, as painted and as a screen reader has them.
        const PaintRecord painted = paintList(f.myDevicesView()->list());
        QVERIFY2(painted.text(kOverriddenShown), qPrintable(painted.describe()));
        QVERIFY2(painted.text(kGroupNameShown), qPrintable(painted.describe()));
        const SavedDevicesModel& model = f.myDevicesView()->model();
        QCOMPARE(model.groupIndex(0).data(Qt::AccessibleTextRole).toString(), kGroupNameShown);
        QCOMPARE(model.deviceIndex(0, 0).data(Qt::AccessibleTextRole).toString(), kOverriddenShown);

        // The dialogs that quote the names; the field that edits the name holds it as stored.
        f.page->dialogs().showEditEquipment(f.myDevicesView(), controller, device);
        auto* edit = findOpen<EditEquipmentDialog>(&f.window());
        checkLabels(edit, u"Editar \""_s + kOverriddenShown + u'"');
        const auto fields = edit->findChildren<QLineEdit*>();
        // If the field held the shown form, saving the dialog without touching the name would
        // change what is stored.
        QVERIFY(std::any_of(fields.cbegin(), fields.cend(),
                            [](QLineEdit* field) { return field->text() == kOverridden; }));
        edit->dismiss();
        f.page->dialogs().showMoveGroup(f.myDevicesView(), controller, device);
        auto* move = findOpen<MoveGroupDialog>(&f.window());
        checkLabels(move, u"Mover \""_s + kOverriddenShown + u'"');
        move->dismiss();
        // The raw name is passed in, so taking out the control is up to the dialog. It is only
        // dismissed, never confirmed, so the group is still there for the export at the end.
        f.page->dialogs().confirmDeleteGroup(f.myDevicesView(), controller, u"g1"_s, kGroupName);
        auto* remove = findOpen<DeleteGroupDialog>(&f.window());
        checkLabels(remove, u"Excluir \""_s + kGroupNameShown + u"\"?"_s);
        remove->dismiss();
        f.page->dialogs().showHistory(f.myDevicesView(), controller, device);
        auto* history = findOpen<ReachabilityHistoryDialog>(&f.window());
        checkLabels(history, u"Histórico de \""_s + kOverriddenShown + u'"');
        history->dismiss();

        // The banner of a device that stopped answering names it as typed.
        f.banners.clear();
        // Replaces the earlier true under the same key, so the next check finds the device gone.
        f.saved.network.online.insert(u"10.0.0.1:80"_s, false);
        awaitTask(controller.checkAllConnections());
        QTRY_VERIFY(!f.banners.isEmpty());
        QCOMPARE(f.banners.last().message, u"1 dispositivo ficou offline: "_s + kOverriddenShown);

        // The group's file keeps both names byte for byte; its banner quotes the group as shown.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"grupo.json"_s);
        // The saved list asks through its own dialogs, not through the listDialogs that the
        // discovery tab's export uses.
        f.saved.dialogs->answers.emplace_back(path);
        f.banners.clear();
        awaitTask(controller.exportSpecificGroup(u"g1"_s, {u"1"_s}));
        QTRY_VERIFY(!f.banners.isEmpty());
        QCOMPARE(f.banners.last().message, u"Grupo \""_s + kGroupNameShown + u"\" exportado com sucesso!"_s);
        const QByteArray written = readAll(path);
        // The same export whose banner showed the cleaned group name must have written both names
        // with their controls.
        QVERIFY(written.contains(kOverridden.toUtf8()));
        QVERIFY(written.contains(kGroupName.toUtf8()));
    }
};

QTEST_MAIN(ForeignTextPageTest)
#include "foreign_text_page_test.moc"

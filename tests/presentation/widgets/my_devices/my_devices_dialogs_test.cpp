/*
 * Drives the dialogs of the saved-devices tab through real widgets in a real window and checks
 * what each action leaves behind: the dialog open or closed, the groups and devices in the lists,
 * the text in the store and the banners shown. Each test builds its own PageFixture, so nothing
 * carries over between tests. The usual path is to take the loaded controller from the fixture,
 * open a dialog through the page's dialogs(), look it up in the window with findOpen, act on its
 * fields and buttons, then compare. Work that ends later is awaited with the QTRY macros or
 * awaitTask and awaitValue, while a refusal, which changes nothing to wait for, is usually given
 * one round of events first.
 */
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/my_devices/discard_set_aside_dialog.h"
#include "presentation/widgets/my_devices/equipment_dialogs.h"
#include "presentation/widgets/my_devices/export_group_dialog.h"
#include "presentation/widgets/my_devices/group_dialogs.h"
#include "presentation/widgets/my_devices/set_aside_list_bar.h"
#include "support/my_devices_dialogs_support.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;

using namespace my_devices;

// Qt Test runs each private slot as a test, except those ending in _data: such a slot fills the
// table for the test of the same name, which then runs once per row and reads its columns with
// QFETCH. A renamed test must therefore be renamed together with its _data slot, and the column
// names must match the QFETCH variables.
class MyDevicesDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // A list set aside by an earlier run is on offer in the tab, whatever the lists hold now,
    // until it is recovered or let go; letting it go asks first, as deleting a group does.
    void setAsideList_offeredInTheTab_recoveredOrDiscardedAfterAsking() {
        PageFixture f;
        const QString copyKey = u"saved_groups_v1.unreadable-20250101T000000Z"_s;
        // Two records go in, and just the first has a name. Recovery can thus bring back "Loja"
        // but not the record with id 20, which is what later raises the banner and keeps the copy
        // on offer. The text is stored before the tab is opened, so it is already there when the
        // view is built.
        f.saved.storeRaw(copyKey, u"[{\"id\":\"10\",\"name\":\"Loja\"},{\"id\":\"20\"}]"_s);
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(f.myDevicesView());
        auto& c = loaded(f);
        // The offer itself is silent. This also makes the banner counted after the recovery belong
        // to the recovery alone.
        QVERIFY(f.banners.isEmpty());
        auto* bar = child<SetAsideListBar>(f.myDevicesView(), u"setAsideListBar"_s);
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->recoverButton()->text(), u"Recuperar lista anterior"_s);

        bar->recoverButton()->click();
        // Recovery adds to the present list instead of replacing it: "Geral" stays in front and
        // "Loja" follows.
        QTRY_COMPARE(groupNames(c), (QStringList{u"Geral"_s, u"Loja"_s}));
        // One record could not be read: the copy stays on offer.
        QTRY_COMPARE(f.banners.size(), 1);
        QVERIFY(bar->isVisible());

        // First round: ask, then cancel. Both the bar and the stored text must survive, as a
        // cancel that had already dropped the copy would lose it for good.
        bar->discardButton()->click();
        auto* dialog = findOpen<DiscardSetAsideDialog>(&f.window());
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), u"Descartar a lista anterior?"_s);
        dialog->cancelButton()->click();
        QTRY_VERIFY(!dialog->isOpen());
        QVERIFY(bar->isVisible());
        QVERIFY(!f.saved.stored(copyKey).isEmpty());

        bar->discardButton()->click();
        // The dialog is looked up afresh, since the pointer from the first round belongs to a
        // dialog that has closed.
        dialog = findOpen<DiscardSetAsideDialog>(&f.window());
        QVERIFY(dialog);
        dialog->discardButton()->click();
        QTRY_VERIFY(!dialog->isOpen());
        QVERIFY(!bar->isVisible());
        QVERIFY(f.saved.stored(copyKey).isEmpty());
        // Discarding touches the copy alone: the group recovered from it stays in the list, and no
        // second banner appears.
        QCOMPARE(groupNames(c), (QStringList{u"Geral"_s, u"Loja"_s}));
        QCOMPARE(f.banners.size(), 1);
    }

    // Two kinds of refusal. A blank name is refused without a word, while a name already in use
    // raises an error banner. Names are compared trimmed and without regard to case, so both
    // "gERAL" and "  Geral " collide with the "Geral" that a fresh fixture already holds.
    void addGroup_refusedName_staysOpenWithText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("takenNotice");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces") << u"   "_s << false;
        QTest::newRow("taken, other case") << u"gERAL"_s << true;
        QTest::newRow("taken, padded") << u"  Geral "_s << true;
    }

    void addGroup_refusedName_staysOpenWithText() {
        QFETCH(QString, typed);
        QFETCH(bool, takenNotice);
        PageFixture f;
        auto& c = loaded(f);
        f.page->dialogs().showAddGroup(f.page, c);
        auto* dialog = findOpen<GroupNameDialog>(&f.window());
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), u"Novo Grupo"_s);
        QVERIFY(dialog->nameField()->text().isEmpty());
        dialog->nameField()->setText(typed);
        dialog->confirmButton()->click();
        // The expected result is that nothing happens, so there is no change to wait for. Running
        // the pending events gives a dialog that wrongly closes the chance to do so before the
        // check.
        QCoreApplication::processEvents();
        QVERIFY(dialog->isOpen());
        // The field keeps the text exactly as typed, spaces included: trimming is for the
        // comparison, not for what the user sees.
        QCOMPARE(dialog->nameField()->text(), typed);
        QCOMPARE(groupNames(c), QStringList{u"Geral"_s});
        QCOMPARE(f.banners.size(), takenNotice ? 1 : 0);
        if (takenNotice)
            QVERIFY(f.banners[0].isError);
    }

    // The counterpart of the refusals: "  Rack 2 " is stored as "Rack 2", is added after the
    // present group, and success is shown by the dialog closing, without a banner.
    void addGroup_newName_createsItTrimmedAndCloses() {
        PageFixture f;
        auto& c = loaded(f);
        f.page->dialogs().showAddGroup(f.page, c);
        auto* dialog = findOpen<GroupNameDialog>(&f.window());
        dialog->nameField()->setText(u"  Rack 2 "_s);
        dialog->confirmButton()->click();
        QTRY_VERIFY(!dialog->isOpen());
        QCOMPARE(groupNames(c), (QStringList{u"Geral"_s, u"Rack 2"_s}));
        QVERIFY(f.banners.isEmpty());
    }

    // A group does not count as a duplicate of itself, so "GERAL" is accepted for "Geral" although
    // the two differ in case alone, and an unchanged name simply closes the dialog. "sala" meets
    // the other group and is refused. The last row holds one space, so it covers trimming as well.
    void renameGroup_newName_closesOnlyWhenAccepted_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("own name in capitals") << u"GERAL"_s << true << QStringList{u"GERAL"_s, u"Sala"_s};
        QTest::newRow("own name unchanged") << u"Geral"_s << true << QStringList{u"Geral"_s, u"Sala"_s};
        QTest::newRow("other group's name") << u"sala"_s << false << QStringList{u"Geral"_s, u"Sala"_s};
        QTest::newRow("empty") << u" "_s << false << QStringList{u"Geral"_s, u"Sala"_s};
    }

    void renameGroup_newName_closesOnlyWhenAccepted() {
        QFETCH(QString, typed);
        QFETCH(bool, closes);
        QFETCH(QStringList, names);
        PageFixture f;
        auto& c = loaded(f);
        QVERIFY(awaitValue(c.addGroup(u"Sala"_s)));
        // A copy taken before the rename, so that the id compared at the end is the one the group
        // had at the start.
        const EquipmentGroup geral = c.groups().at(0);
        f.page->dialogs().showEditGroup(f.page, c, geral.id(), geral.name());
        auto* dialog = findOpen<GroupNameDialog>(&f.window());
        QCOMPARE(dialog->titleLabel()->text(), u"Editar Nome do Grupo"_s);
        QCOMPARE(dialog->nameField()->text(), u"Geral"_s);
        dialog->nameField()->setText(typed);
        dialog->confirmButton()->click();
        // Where the dialog should stay open, the QTRY below is satisfied at its first look, so the
        // events are run beforehand to let a wrong close show itself.
        QCoreApplication::processEvents();
        QTRY_COMPARE(dialog->isOpen(), !closes);
        QCOMPARE(groupNames(c), names);
        // A rename keeps the group's id and its place in the list. Devices refer to their group by
        // id, so a new id would cut them loose.
        QCOMPARE(c.groups().at(0).id(), geral.id());
    }

    // The devices of the two groups are interleaved as a, b, c with b in the group that stays. The
    // removal must then pick out entries that are not neighbours and leave the one between them.
    void deleteGroup_confirmed_removesGroupAndItsDevicesSilently() {
        PageFixture f;
        auto& c = loaded(f);
        QVERIFY(awaitValue(c.addGroup(u"Sala"_s)));
        const QString geral = c.groups().at(0).id();
        const QString sala = c.groups().at(1).id();
        addDevice(c, u"a"_s, geral);
        addDevice(c, u"b"_s, sala);
        addDevice(c, u"c"_s, geral);
        f.page->dialogs().confirmDeleteGroup(f.page, c, geral, u"Geral"_s);
        auto* dialog = findOpen<DeleteGroupDialog>(&f.window());
        QCOMPARE(dialog->titleLabel()->text(), u"Excluir \"Geral\"?"_s);
        dialog->deleteButton()->click();
        QTRY_VERIFY(!dialog->isOpen());
        QCOMPARE(groupNames(c), QStringList{u"Sala"_s});
        QCOMPARE(deviceNames(c), QStringList{u"b"_s});
        // The name is searched with its JSON quotes around it, since a bare letter a would also be
        // found inside other words of the stored text.
        QVERIFY(!f.saved.stored(EquipmentStorageDatasource::kEquipmentsKey).contains(u"\"a\""_s));
        QVERIFY(f.banners.isEmpty());
    }

    // Export takes a device by exact group id. The record is appended to the list directly so that
    // the spaces around its group id are kept. With them the group counts as empty for export, and
    // the notice comes in place of the dialog.
    void exportGroup_noDeviceWithExactlyThatId_showsNoticeAndNoDialog() {
        PageFixture f;
        auto& c = loaded(f);
        const QString geral = c.groups().at(0).id();
        // Shown in the group's card, but its stored group is not the group's id.
        c.equipments().append(SavedEquipment(SavedEquipmentFields{.id = u"1"_s,
                                                                  .customName = u"solto"_s,
                                                                  .ip = u"10.0.0.1"_s,
                                                                  .groupId = u" "_s + geral + u" "_s}));
        f.page->dialogs().showExportGroup(f.page, c, geral, u"Geral"_s);
        QVERIFY(!findOpen<ExportGroupDialog>(&f.window()));
        QCOMPARE(f.banners.size(), 1);
        QCOMPARE(f.banners[0].title, u"Atenção"_s);
        QCOMPARE(f.banners[0].message, u"Este grupo não possui dispositivos para exportar."_s);
        QVERIFY(f.banners[0].isError);
    }

    void exportGroup_selectionControls_followTheRulesAndWriteTheChosen() {
        PageFixture f;
        auto& c = loaded(f);
        QVERIFY(awaitValue(c.addGroup(u"Sala"_s)));
        const QString geral = c.groups().at(0).id();
        const QString a = addDevice(c, u"a"_s, geral, u"10.0.0.1"_s).id();
        // A device of the other group, placed between the two of this one. It must not appear
        // among the boxes, the selection or the exported records.
        addDevice(c, u"outro"_s, c.groups().at(1).id());
        const QString b = addDevice(c, u"b"_s, geral, u"10.0.0.2"_s).id();

        f.page->dialogs().showExportGroup(f.page, c, geral, u"Geral"_s);
        auto* dialog = findOpen<ExportGroupDialog>(&f.window());
        QVERIFY(dialog);
        // The dialog opens with everything chosen, in the order of the list. In boxStates "x"
        // stands for a ticked box and "-" for a cleared one.
        QCOMPARE(dialog->selection(), (QList<QString>{a, b}));
        QCOMPARE(boxStates(dialog), (QStringList{u"x"_s, u"x"_s}));

        dialog->clearAllButton()->click();
        QCOMPARE(boxStates(dialog), (QStringList{u"-"_s, u"-"_s}));
        // Exporting with nothing chosen is refused before a file name is asked for: the list of
        // suggested names stays empty, the dialog stays open and one error banner explains why.
        dialog->exportButton()->click();
        QCoreApplication::processEvents();
        QVERIFY(dialog->isOpen());
        QCOMPARE(f.banners.size(), 1);
        QCOMPARE(f.banners[0].message, u"Selecione pelo menos um dispositivo."_s);
        QVERIFY(f.banners[0].isError);
        QVERIFY(f.saved.dialogs->suggestedNames.isEmpty());

        dialog->checkBoxes().at(1)->click();
        QCOMPARE(dialog->selection(), QList<QString>{b});
        dialog->selectAllButton()->click();
        // With b alone chosen, selecting all gives a, b and not b, a: the bulk button rebuilds the
        // selection in list order instead of adding what is missing at the end.
        QCOMPARE(dialog->selection(), (QList<QString>{a, b}));
        // Clearing and ticking again moves the id to the end.
        dialog->checkBoxes().at(0)->click();
        dialog->checkBoxes().at(0)->click();
        // The selection keeps the order of ticking while the boxes keep the order of the list.
        // From a, b, clearing a leaves b, and ticking it again gives b, a, yet both boxes read "x"
        // as before.
        QCOMPARE(dialog->selection(), (QList<QString>{b, a}));
        QCOMPARE(boxStates(dialog), (QStringList{u"x"_s, u"x"_s}));
        dialog->checkBoxes().at(1)->click();
        QCOMPARE(dialog->selection(), QList<QString>{a});

        QTemporaryDir target;
        const QString path = target.filePath(u"geral.json"_s);
        // The answer of the file dialog is queued before the click, because the export asks for
        // the path as part of that click's work.
        f.saved.dialogs->answers.emplace_back(path);
        dialog->exportButton()->click();
        QTRY_VERIFY(QFile::exists(path));
        QVERIFY(!dialog->isOpen());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray written =
            QJsonDocument::fromJson(file.readAll()).object().value(u"equipments"_s).toArray();
        // One record is written, and it is a: neither b, cleared just before, nor the device of
        // the other group has slipped in.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).toObject().value(u"customName"_s).toString(), u"a"_s);
        // The first banner is the earlier refusal, so the success notice is the second one.
        QTRY_COMPARE(f.banners.size(), 2);
        QVERIFY(!f.banners[1].isError);
    }

    // A screen reader names each field of a dialog by the label above it: a text field by its
    // name, a drop-down (whose name on Linux is its choice) by the label it is labelled by.
    void dialogFields_readByTheirLabels_data() {
        // The first column picks the branch that opens the dialog. A text matching none of the
        // named branches falls through to the last one, which is how "save found" gets there, so a
        // misspelt row would test that dialog instead.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("labels"); // of the fields, in the dialog's order
        QTest::newRow("new group") << u"new group"_s << QStringList{u"Nome do Grupo"_s};
        QTest::newRow("manual add") << u"manual add"_s
                                    << QStringList{u"Nome do Dispositivo"_s, u"Endereço IP ou URL"_s,
                                                   u"Porta"_s, u"Grupo"_s};
        QTest::newRow("edit device") << u"edit device"_s
                                     << QStringList{u"Nome do Dispositivo"_s, u"Endereço IP ou URL"_s,
                                                    u"Porta"_s};
        QTest::newRow("move") << u"move"_s << QStringList{u"Selecione o Grupo Destino"_s};
        QTest::newRow("save found") << u"save found"_s << QStringList{u"Nome"_s, u"Grupo"_s};
    }

    void dialogFields_readByTheirLabels() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, labels);
        PageFixture f;
        auto& c = loaded(f);
        const QString geral = c.groups().at(0).id();
        // The device is added for every row, though only the edit and move dialogs are opened on
        // it.
        const SavedEquipment device = addDevice(c, u"a"_s, geral);
        if (dialog == u"new group"_s)
            f.page->dialogs().showAddGroup(f.page, c);
        else if (dialog == u"manual add"_s)
            awaitTask(f.page->dialogs().showManualAdd(QPointer<QWidget>(f.page), c));
        else if (dialog == u"edit device"_s)
            f.page->dialogs().showEditEquipment(f.page, c, device);
        else if (dialog == u"move"_s)
            f.page->dialogs().showMoveGroup(f.page, c, device);
        else
            awaitTask(f.page->dialogs().showAddDiscovered(
                QPointer<QWidget>(f.page),
                Device(DeviceFields{.host = u"h"_s, .mac = u"AA"_s, .ip = u"10.0.0.3"_s, .modelo = u"2"_s})));
        ModalDialog* open = nullptr;
        // The lookup is repeated until a dialog is open, and the assignment inside the condition
        // keeps the pointer that was found. Searching by the base type lets one lookup serve all
        // the rows.
        QTRY_VERIFY((open = findOpen<ModalDialog>(&f.window())) != nullptr);
        QStringList read;
        for (QWidget* field : open->findChildren<QWidget*>()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
            // A line edit whose parent is a drop-down is that drop-down's own inner field. It is
            // passed over, as the drop-down is already read by the branch below and would
            // otherwise appear twice.
            if (qobject_cast<QLineEdit*>(field) && !qobject_cast<QComboBox*>(field->parentWidget())) {
                read.append(face->text(QAccessible::Name));
            } else if (qobject_cast<QComboBox*>(field)) {
                // Each relation is a pair of an interface and its kind, and the first interface is
                // the label's. A drop-down without a label adds an empty text, so the comparison
                // fails at its place in the list instead of crashing.
                const auto by = face->relations(QAccessible::Label);
                read.append(by.isEmpty() ? QString() : by.first().first->text(QAccessible::Name));
            }
        }
        QCOMPARE(read, labels);
    }

    // With the keyboard alone: Tab meets the boxes between the bulk buttons and the dialog's
    // buttons, as they are seen; Space ticks the box and leaves the keyboard on it; each box is
    // named after its device for a screen reader.
    void exportGroup_keyboard_tabMeetsTheBoxesInOrder_spaceKeepsTheKeyboardThere() {
        PageFixture f;
        auto& c = loaded(f);
        const QString geral = c.groups().at(0).id();
        addDevice(c, u"a"_s, geral, u"10.0.0.1"_s);
        addDevice(c, u"b"_s, geral, u"10.0.0.2"_s);
        f.page->dialogs().showExportGroup(f.page, c, geral, u"Geral"_s);
        auto* dialog = findOpen<ExportGroupDialog>(&f.window());
        QVERIFY(dialog);
        // Keys are sent to the window and not to a widget, so the focus handling of Qt decides who
        // receives them, as it does for a real keyboard.
        QWindow* window = f.window().windowHandle();
        const QList<QCheckBox*> boxes = dialog->checkBoxes();
        QCOMPARE(boxes.size(), 2);
        const QList<QWidget*> expected = {
            dialog->selectAllButton(), dialog->clearAllButton(), boxes[0], boxes[1],
            dialog->cancelButton(),    dialog->exportButton()};
        // The keyboard starts on the first bulk button as the dialog opens. The loop starts at
        // index 1 for that reason and presses Tab once before each comparison.
        QCOMPARE(QApplication::focusWidget(), expected[0]);
        for (qsizetype i = 1; i < expected.size(); ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
        // Focus stands on the export button, the last stop. Three more Tabs go round the end: the
        // two bulk buttons, then the first box.
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), boxes[0]);

        QTest::keyClick(window, Qt::Key_Space);
        QCoreApplication::processEvents();
        // The box for a was ticked from the start, so Space clears it. Focus must stay there, and
        // the next Tab must go on to the second box instead of starting over.
        QCOMPARE(boxStates(dialog), (QStringList{u"-"_s, u"x"_s}));
        QCOMPARE(QApplication::focusWidget(), boxes[0]);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), boxes[1]);

        for (qsizetype i = 0; i < boxes.size(); ++i) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(boxes[i]);
            QVERIFY(read);
            QCOMPARE(read->text(QAccessible::Name), i == 0 ? u"a"_s : u"b"_s);
        }
    }

    void exportGroup_row_clickAnywhereTogglesIt_andATickedBoxShowsItsTick() {
        PageFixture f;
        auto& c = loaded(f);
        const QString geral = c.groups().at(0).id();
        const QString a = addDevice(c, u"a"_s, geral, u"10.0.0.1"_s).id();
        const QString b = addDevice(c, u"b"_s, geral, u"10.0.0.2"_s).id();
        f.page->dialogs().showExportGroup(f.page, c, geral, u"Geral"_s);
        auto* dialog = findOpen<ExportGroupDialog>(&f.window());
        QVERIFY(dialog);
        QWindow* window = f.window().windowHandle();
        // A row is the parent widget of its check box. Both helpers exist because the clicks go to
        // the window: the first finds the widget meant, the second turns a point inside it into
        // window coordinates.
        const auto rowOf = [dialog](int index) { return dialog->checkBoxes().at(index)->parentWidget(); };
        const auto at = [&f](QWidget* widget, QPoint point) { return widget->mapTo(&f.window(), point); };

        // On the device's name, then on the empty end of its row, as the system delivers clicks.
        QLabel* name = nullptr;
        // The label is found by its text, as the dialog gives no direct access to the labels of a
        // row.
        for (QLabel* label : rowOf(0)->findChildren<QLabel*>()) {
            if (label->text() == u"a"_s)
                name = label;
        }
        QVERIFY(name);
        QTest::mouseClick(window, Qt::LeftButton, {}, at(name, name->rect().center()));
        // A click on the name clears a and leaves b alone in the selection.
        QCOMPARE(dialog->selection(), QList<QString>{b});
        QCOMPARE(boxStates(dialog), (QStringList{u"-"_s, u"x"_s}));
        QWidget* row = rowOf(0);
        // Four pixels short of the right edge, half way down: a spot on the row itself. Ticking a
        // again puts it after b, hence b, a.
        QTest::mouseClick(window, Qt::LeftButton, {}, at(row, QPoint(row->width() - 4, row->height() / 2)));
        QCOMPARE(dialog->selection(), (QList<QString>{b, a}));
        QCOMPARE(boxStates(dialog), (QStringList{u"x"_s, u"x"_s}));
        // Near the top edge of the second row, 3 pixels down, to show that the whole height of the
        // row reacts. This clears b, so a is ticked and b is not when the picture is taken.
        QTest::mouseClick(window, Qt::LeftButton, {}, at(rowOf(1), QPoint(rowOf(1)->width() / 2, 3)));
        QCOMPARE(dialog->selection(), QList<QString>{a});

        // What the boxes show, in the dark theme: the ticked one the accent with a white tick
        // in it, the other none of the accent.
        QCoreApplication::processEvents();
        const QImage shot = f.window().grab().toImage();
        // Counts the pixels within one box that pass a test. The loops include bottom and right
        // because QRect gives those as the last row and column inside it: a height of 18 from top
        // 10 ends at 27. Window coordinates index the picture directly, which holds at a device
        // pixel ratio of 1.
        const auto count = [&](QCheckBox* box, const std::function<bool(QRgb)>& test) {
            const QRect area(at(box, QPoint(0, 0)), box->size());
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    n += test(shot.pixel(x, y)) ? 1 : 0;
            }
            return n;
        };
        const auto isAccent = [](QRgb pixel) { return pixel == PageColors::kAccent.rgba(); };
        // Near white is enough, with each channel above 235, since the smoothed edges of a drawn
        // tick are rarely pure white.
        const auto isWhite = [](QRgb pixel) {
            return qRed(pixel) > 235 && qGreen(pixel) > 235 && qBlue(pixel) > 235;
        };
        QCheckBox* ticked = dialog->checkBoxes().at(0);
        QCheckBox* cleared = dialog->checkBoxes().at(1);
        QVERIFY(ticked->isChecked() && !cleared->isChecked());
        // The ticked box is held to lower limits, as the exact number of pixels depends on how the
        // tick is drawn, and the count is printed on failure. The cleared box is held to exactly
        // none of the accent.
        QVERIFY2(count(ticked, isAccent) > 60, qPrintable(QString::number(count(ticked, isAccent))));
        QVERIFY2(count(ticked, isWhite) > 8, qPrintable(QString::number(count(ticked, isWhite))));
        QCOMPARE(count(cleared, isAccent), 0);
    }

    // Each row is a different way to be refused while a dialog is open, and each leads to exactly
    // one error banner. The checks after that are the same for all three.
    void banner_refusalWhileDialogOpen_isAboveInItsColourAndNeverClosesTheDialog_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("add group, name taken") << u"add group"_s;
        QTest::newRow("export, nothing chosen") << u"export"_s;
        QTest::newRow("manual add, no address") << u"manual add"_s;
    }

    void banner_refusalWhileDialogOpen_isAboveInItsColourAndNeverClosesTheDialog() {
        QFETCH(QString, dialog);
        PageFixture f;
        auto& c = loaded(f);
        const QString geral = c.groups().at(0).id();
        addDevice(c, u"PDU 1"_s, geral);
        ModalDialog* open = nullptr;
        // Stays null for the export dialog, where no text is typed. The comparisons of the text at
        // the end are skipped in that case.
        QLineEdit* typed = nullptr;
        if (dialog == u"add group"_s) {
            f.page->dialogs().showAddGroup(f.page, c);
            auto* names = findOpen<GroupNameDialog>(&f.window());
            typed = names->nameField();
            typed->setText(u"geral"_s);
            names->confirmButton()->click();
            open = names;
        } else if (dialog == u"export"_s) {
            f.page->dialogs().showExportGroup(f.page, c, geral, u"Geral"_s);
            auto* exporter = findOpen<ExportGroupDialog>(&f.window());
            exporter->clearAllButton()->click();
            exporter->exportButton()->click();
            open = exporter;
        } else {
            awaitTask(f.page->dialogs().showManualAdd(QPointer<QWidget>(f.page), c));
            auto* manual = findOpen<ManualAddDialog>(&f.window());
            typed = manual->nameField();
            // A name is typed but the address is left empty, which is what the save refuses. The
            // name is there so that its survival can be checked later.
            typed->setText(u"Rack"_s);
            manual->saveButton()->click();
            open = manual;
        }
        QTRY_COMPARE(f.banners.size(), 1);
        QVERIFY(f.banners[0].isError);
        SnackbarHost* host = f.snackbarHost();
        // The banner moves while it comes in, so its place and colour are measured once it rests.
        QTRY_COMPARE_WITH_TIMEOUT(host->phase(), SnackbarHost::Phase::Resting, 3000);
        QVERIFY(open->isOpen());
        const QString text = typed ? typed->text() : QString();

        // The window as the user sees it: dimmed by the dialog, and the banner over that in its
        // own red, not the red behind the dim.
        const QRect banner = host->bannerGeometry();
        const QImage shot = f.window().grab().toImage();
        // A point 4 pixels in from the left edge at mid height, meant to hit the plain background
        // of the banner and not its text. An exact match of the colour means that the dimming
        // layer does not lie over it.
        QCOMPARE(shot.pixel(banner.left() + 4, banner.center().y()), PageColors::kRedAccent.rgba());

        // A click and then a swipe on the banner, sent to the window where the pointer is, as the
        // system sends them: the banner takes both, the dialog and its text stay.
        QWindow* window = f.window().windowHandle();
        // A plain click must neither dismiss the banner nor fall through to the layer behind it,
        // which could close the dialog.
        QTest::mouseClick(window, Qt::LeftButton, {}, banner.center());
        QCoreApplication::processEvents();
        QVERIFY(open->isOpen());
        QCOMPARE(host->phase(), SnackbarHost::Phase::Resting);
        QTest::mousePress(window, Qt::LeftButton, {}, banner.center());
        // The drag is sent in steps of 15, 30, 45 and 60 pixels downwards, because a swipe is made
        // of moves between press and release and not of one jump.
        for (int dy = 15; dy <= 60; dy += 15)
            QTest::mouseMove(window, banner.center() + QPoint(0, dy));
        QTest::mouseRelease(window, Qt::LeftButton, {}, banner.center() + QPoint(0, 60));
        // Checked straight after the release, before events run, because sliding out is a passing
        // phase that may be over later.
        QCOMPARE(host->phase(), SnackbarHost::Phase::SlidingOut);
        QCoreApplication::processEvents();
        QVERIFY(open->isOpen());
        if (typed)
            QCOMPARE(typed->text(), text);
    }

    // Shows what fills each gap. A blank name takes the trimmed address, a blank port falls back
    // to 80 even though the field's own "80" was overwritten, and the untouched group field gives
    // the first group. The address is kept whole, scheme and path included.
    void manualAdd_emptyNameAndPort_storesAddressAsNameAndPort80() {
        PageFixture f;
        auto& c = loaded(f);
        awaitTask(f.page->dialogs().showManualAdd(QPointer<QWidget>(f.page), c));
        auto* dialog = findOpen<ManualAddDialog>(&f.window());
        QVERIFY(dialog);
        QCOMPARE(dialog->portField()->text(), u"80"_s);
        QCOMPARE(dialog->groupField()->currentText(), u"Geral"_s);
        dialog->nameField()->setText(u"   "_s);
        dialog->addressField()->setText(u"  http://cam.local/x  "_s);
        dialog->portField()->setText(u" "_s);
        dialog->saveButton()->click();
        QTRY_VERIFY(!dialog->isOpen());
        QCOMPARE(c.equipments().size(), 1);
        const SavedEquipment saved = c.equipments().at(0);
        QCOMPARE(saved.customName(), u"http://cam.local/x"_s);
        QCOMPARE(saved.ip(), u"http://cam.local/x"_s);
        QCOMPARE(saved.porta(), u"80"_s);
        QCOMPARE(saved.groupId(), std::optional<QString>(c.groups().at(0).id()));
        QVERIFY(f.banners.isEmpty());
    }

    // Spaces count as no address, and unlike a blank name this cannot be filled in from another
    // field. The save is refused, with the typed name kept in the open dialog.
    void manualAdd_addressOfSpaces_showsErrorAndAddsNothing() {
        PageFixture f;
        auto& c = loaded(f);
        awaitTask(f.page->dialogs().showManualAdd(QPointer<QWidget>(f.page), c));
        auto* dialog = findOpen<ManualAddDialog>(&f.window());
        dialog->nameField()->setText(u"PDU"_s);
        dialog->addressField()->setText(u"   "_s);
        dialog->saveButton()->click();
        QCoreApplication::processEvents();
        QVERIFY(dialog->isOpen());
        QCOMPARE(dialog->nameField()->text(), u"PDU"_s);
        QVERIFY(c.equipments().isEmpty());
        QCOMPARE(f.banners.size(), 1);
        QCOMPARE(f.banners[0].title, u"Erro"_s);
        QCOMPARE(f.banners[0].message, u"Informe o Endereço IP ou URL"_s);
        QVERIFY(f.banners[0].isError);
    }

    void manualAdd_withoutGroup_createsGeralThatOutlivesCancel() {
        PageFixture f;
        auto& c = loaded(f);
        // The one group of a fresh fixture is removed first, so that the manual add has no group
        // to offer when it opens.
        awaitTask(c.deleteGroup(c.groups().at(0).id()));
        QVERIFY(c.groups().isEmpty());
        awaitTask(f.page->dialogs().showManualAdd(QPointer<QWidget>(f.page), c));
        auto* dialog = findOpen<ManualAddDialog>(&f.window());
        QVERIFY(dialog);
        // The group is made as the dialog opens and not on saving, since the picker needs
        // something to show. It is already in the list here, and cancelling afterwards takes it
        // back neither from the list nor from the store.
        QCOMPARE(groupNames(c), QStringList{u"Geral"_s});
        QCOMPARE(dialog->groupField()->currentText(), u"Geral"_s);
        dialog->cancelButton()->click();
        QVERIFY(!dialog->isOpen());
        QCOMPARE(groupNames(c), QStringList{u"Geral"_s});
        QVERIFY(f.saved.stored(EquipmentStorageDatasource::kGroupsKey).contains(u"Geral"_s));
    }

    // The picker keeps the id it holds apart from what it shows. The steps follow that id through
    // a rename, a removal, a return at another place and an empty list, all while the dialog is
    // open.
    void groupPicker_groupsChangeWhileOpen_keepsHeldIdAndFallsBackToFirst() {
        PageFixture f;
        auto& c = loaded(f);
        QVERIFY(awaitValue(c.addGroup(u"Sala"_s)));
        const QString geral = c.groups().at(0).id();
        awaitTask(f.page->dialogs().showManualAdd(QPointer<QWidget>(f.page), c));
        auto* dialog = findOpen<ManualAddDialog>(&f.window());
        GroupPicker* picker = dialog->groupField();
        QCOMPARE(picker->count(), 2);

        // The held group is renamed: still shown, by its new name.
        awaitValue(c.editGroupName(geral, u"Principal"_s));
        QCOMPARE(picker->currentText(), u"Principal"_s);
        // The held group goes: the first one is shown, but nothing was chosen.
        const EquipmentGroup principal = c.groups().at(0);
        // The list is changed directly and not through deleteGroup, so the very same group can be
        // put back afterwards with its old id.
        c.groups().removeAt(0);
        QCOMPARE(picker->currentText(), u"Sala"_s);
        // Showing "Sala" is a stand-by for display. Were the held id replaced here, the group's
        // return below could not bring it back into view.
        QCOMPARE(picker->heldId(), geral);
        // It comes back: shown again, though it is now last.
        c.groups().append(principal);
        QCOMPARE(picker->currentText(), u"Principal"_s);
        c.groups().clear();
        // With no group left there is nothing to fall back to, and -1 is what a drop-down uses for
        // no current entry.
        QCOMPARE(picker->currentIndex(), -1);
    }

    void editEquipment_newFields_keepsTheRestAndStartsACheck() {
        PageFixture f;
        auto& c = loaded(f);
        const SavedEquipment before = addDevice(c, u"PDU 1"_s, c.groups().at(0).id(), u"10.0.0.7"_s);
        // Adding the device starts a check of its own. It is awaited before the attempts are
        // counted, so that the later difference of one belongs to the edit.
        QTRY_VERIFY(!f.saved.network.attempts.isEmpty());
        // The device is marked online by hand, so that the edit can be seen to carry the flag over
        // and not reset it.
        c.equipments().replace(0, c.equipments().at(0).copyWith({.isOnline = true}));
        const qsizetype attemptsBefore = f.saved.network.attempts.size();
        // The record the edit stores, before the new check gives its own verdict.
        std::optional<SavedEquipment> edited;
        // Keeps the first change after this point and ignores later ones, since the check started
        // by the edit may change the record again, the online flag among others. The subscription
        // is held in a local so that it lasts until the test ends.
        const Subscription watch = c.equipments().observe([&](const ListChange&) {
            if (!edited)
                edited = c.equipments().at(0);
        });

        f.page->dialogs().showEditEquipment(f.page, c, c.equipments().at(0));
        auto* dialog = findOpen<EditEquipmentDialog>(&f.window());
        QCOMPARE(dialog->titleLabel()->text(), u"Editar \"PDU 1\""_s);
        QCOMPARE(dialog->addressField()->text(), u"10.0.0.7"_s);
        dialog->nameField()->setText(QString());
        dialog->addressField()->setText(u" 10.0.0.8 "_s);
        dialog->portField()->setText(u"  "_s);
        dialog->saveButton()->click();
        QTRY_VERIFY(!dialog->isOpen());

        QVERIFY(edited);
        QCOMPARE(edited->customName(), u"10.0.0.8"_s);
        QCOMPARE(edited->ip(), u"10.0.0.8"_s);
        QCOMPARE(edited->porta(), u"80"_s);
        // The edit changes the record in place: id, group and creation time are those of the
        // device as it was added.
        QCOMPARE(edited->id(), before.id());
        QCOMPARE(edited->groupId(), before.groupId());
        QCOMPARE(edited->createdAt(), before.createdAt());
        QVERIFY(edited->isOnline());
        QTRY_COMPARE(f.saved.network.attempts.size(), attemptsBefore + 1);
        QCOMPARE(f.saved.network.attempts.last(), u"10.0.0.8:80"_s);
        QVERIFY(f.saved.stored(EquipmentStorageDatasource::kEquipmentsKey).contains(u"10.0.0.8"_s));
        QCOMPARE(f.banners.size(), 1);
        QCOMPARE(f.banners[0].title, u"Atualizado"_s);
        QCOMPARE(f.banners[0].message, u"Informações do dispositivo salvas!"_s);
        QVERIFY(!f.banners[0].isError);
    }

    // Here a blank address is refused silently, unlike in the manual add, where a banner names the
    // missing field. The dialog stays open, and the stored text is compared whole to show that
    // nothing was written.
    void editEquipment_emptyAddress_changesNothingAndSaysNothing() {
        PageFixture f;
        auto& c = loaded(f);
        addDevice(c, u"PDU 1"_s, c.groups().at(0).id());
        const QString stored = f.saved.stored(EquipmentStorageDatasource::kEquipmentsKey);
        f.page->dialogs().showEditEquipment(f.page, c, c.equipments().at(0));
        auto* dialog = findOpen<EditEquipmentDialog>(&f.window());
        dialog->nameField()->setText(u"Outro"_s);
        dialog->addressField()->setText(u"  "_s);
        dialog->saveButton()->click();
        QCoreApplication::processEvents();
        QVERIFY(dialog->isOpen());
        QCOMPARE(c.equipments().at(0).customName(), u"PDU 1"_s);
        QCOMPARE(f.saved.stored(EquipmentStorageDatasource::kEquipmentsKey), stored);
        QVERIFY(f.banners.isEmpty());
    }

    // Moving a device to the group it is already in is not refused: the dialog closes with the
    // same success notice as a real move.
    void moveGroup_destination_movesAndSaysSoEvenForItsOwnGroup_data() {
        QTest::addColumn<bool>("toOther");
        QTest::newRow("own group") << false;
        QTest::newRow("other group") << true;
    }

    void moveGroup_destination_movesAndSaysSoEvenForItsOwnGroup() {
        QFETCH(bool, toOther);
        PageFixture f;
        auto& c = loaded(f);
        QVERIFY(awaitValue(c.addGroup(u"Sala"_s)));
        const SavedEquipment device = addDevice(c, u"PDU 1"_s, c.groups().at(0).id());
        f.page->dialogs().showMoveGroup(f.page, c, device);
        auto* dialog = findOpen<MoveGroupDialog>(&f.window());
        QCOMPARE(dialog->titleLabel()->text(), u"Mover \"PDU 1\""_s);
        QCOMPARE(dialog->groupField()->currentText(), u"Geral"_s);
        if (toOther) {
            dialog->groupField()->setCurrentIndex(1);
            // Setting the index in code does not emit activated, which Qt keeps for a choice made
            // by the user. The test emits it itself, so that the picker takes the entry as chosen
            // and not just shown.
            emit dialog->groupField()->activated(1);
        }
        dialog->moveButton()->click();
        QTRY_VERIFY(!dialog->isOpen());
        QCOMPARE(c.equipments().at(0).groupId(), std::optional<QString>(c.groups().at(toOther ? 1 : 0).id()));
        QCOMPARE(f.banners.size(), 1);
        QCOMPARE(f.banners[0].title, u"Atualizado"_s);
        QCOMPARE(f.banners[0].message, u"Dispositivo movido com sucesso!"_s);
        QVERIFY(!f.banners[0].isError);
    }

    void cancel_anyDialogAfterTyping_changesNothing_data() {
        QTest::addColumn<QString>("dialog");
        // These texts select the branch in the test below. One without a match would open the move
        // dialog, so the list and the branches must be kept in step.
        for (const char* name : {"add group", "rename", "delete", "export", "manual add", "edit", "move"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void cancel_anyDialogAfterTyping_changesNothing() {
        QFETCH(QString, dialog);
        PageFixture f;
        auto& c = loaded(f);
        const EquipmentGroup geral = c.groups().at(0);
        const SavedEquipment device = addDevice(c, u"PDU 1"_s, geral.id());
        QVERIFY(awaitValue(c.addGroup(u"Sala"_s)));
        // Both texts are taken after the device and the second group are in place, so that any
        // difference at the end comes from the dialog.
        const QString groups = f.saved.stored(EquipmentStorageDatasource::kGroupsKey);
        const QString equipments = f.saved.stored(EquipmentStorageDatasource::kEquipmentsKey);
        QWidget* page = f.page;

        if (dialog == u"add group"_s)
            f.page->dialogs().showAddGroup(page, c);
        else if (dialog == u"rename"_s)
            f.page->dialogs().showEditGroup(page, c, geral.id(), geral.name());
        else if (dialog == u"delete"_s)
            f.page->dialogs().confirmDeleteGroup(page, c, geral.id(), geral.name());
        else if (dialog == u"export"_s)
            f.page->dialogs().showExportGroup(page, c, geral.id(), geral.name());
        else if (dialog == u"manual add"_s)
            awaitTask(f.page->dialogs().showManualAdd(QPointer<QWidget>(page), c));
        else if (dialog == u"edit"_s)
            f.page->dialogs().showEditEquipment(page, c, device);
        else
            f.page->dialogs().showMoveGroup(page, c, device);

        auto* open = findOpen<ModalDialog>(&f.window());
        QVERIFY(open);
        // Each field present is overwritten and each picker is set to the second group, so that a
        // cancel which saves anything would show up. Dialogs without fields or pickers pass
        // through these loops untouched.
        for (QLineEdit* field : open->findChildren<QLineEdit*>())
            field->setText(u"Sala"_s);
        for (GroupPicker* picker : open->findChildren<GroupPicker*>()) {
            picker->setCurrentIndex(1);
            emit picker->activated(1);
        }
        QPushButton* cancel = nullptr;
        // The dialog is held by its base type here, so the button is found by its caption, which
        // all seven dialogs share.
        for (QPushButton* button : open->findChildren<QPushButton*>()) {
            if (button->text() == u"Cancelar"_s)
                cancel = button;
        }
        QVERIFY(cancel);
        cancel->click();
        QCoreApplication::processEvents();
        QVERIFY(!open->isOpen());
        QCOMPARE(f.saved.stored(EquipmentStorageDatasource::kGroupsKey), groups);
        QCOMPARE(f.saved.stored(EquipmentStorageDatasource::kEquipmentsKey), equipments);
        QCOMPARE(groupNames(c), (QStringList{u"Geral"_s, u"Sala"_s}));
        QCOMPARE(deviceNames(c), QStringList{u"PDU 1"_s});
        // No file name was asked for either, which matters for the export row.
        QVERIFY(f.saved.dialogs->suggestedNames.isEmpty());
        QVERIFY(f.banners.isEmpty());
    }

    // A name of 200 wide letters cannot fit. The title must then be shortened with an ellipsis,
    // and the dialog must stay narrower than the page instead of growing with the name.
    void titles_longName_areCutWithAnEllipsis() {
        PageFixture f;
        auto& c = loaded(f);
        const QString longName = QString(200, u'W');
        const SavedEquipment device = addDevice(c, longName, c.groups().at(0).id());
        f.page->dialogs().showEditEquipment(f.page, c, device);
        auto* dialog = findOpen<EditEquipmentDialog>(&f.window());
        QVERIFY(dialog->titleLabel()->text().endsWith(u'…'));
        QVERIFY(dialog->titleLabel()->text().size() < longName.size());
        QCOMPARE(dialog->titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(dialog->width() < f.page->width());
    }

    // A name from a file or a device, shown in a dialog title and its tooltip, is shown as the
    // text it is: no markup rendered, no picture loaded.
    void titlesAndTooltips_outsideText_isShownAsItIs() {
        PageFixture f;
        auto& c = loaded(f);
        // Holds bold text, a picture, an ampersand, quotes and a link, so that rendering or
        // escaping it wrongly would change what is read back.
        const QString hostile = u"<b>Rack</b> <img src=\"missing.png\"> & <a href=\"x\">y</a>"_s;
        QVERIFY(awaitValue(c.editGroupName(c.groups().at(0).id(), hostile)));
        const SavedEquipment device = addDevice(c, hostile, c.groups().at(0).id());
        // Gives the text a user would read in a tooltip. One that Qt takes for rich text is
        // rendered and read back as plain text, so a tooltip with escaped markup and one with bare
        // plain text are compared alike.
        const auto shown = [](const QString& tip) {
            if (!Qt::mightBeRichText(tip))
                return tip;
            QTextDocument document;
            document.setHtml(tip);
            return document.toPlainText();
        };
        // The title may be cut short with an ellipsis; its tooltip holds the whole of it.
        const auto check = [&](QLabel* title, const QString& expected) {
            QCOMPARE(title->textFormat(), Qt::PlainText);
            // Dropping the last character removes the ellipsis of a shortened title. From a title
            // that was not cut it removes a real character, and the rest is still a beginning of
            // the full text, so the check holds in both cases.
            QVERIFY2(expected.startsWith(title->text().chopped(1)), qPrintable(title->text()));
            QCOMPARE(shown(title->toolTip()), expected);
        };

        f.page->dialogs().showEditEquipment(f.page, c, device);
        check(findOpen<EditEquipmentDialog>(&f.window())->titleLabel(), u"Editar \""_s + hostile + u'"');
        // Each dialog is dismissed before the next one is opened, so that one title is looked at
        // at a time. The last of them is awaited until it is gone.
        findOpen<EditEquipmentDialog>(&f.window())->dismiss();
        f.page->dialogs().showMoveGroup(f.page, c, device);
        check(findOpen<MoveGroupDialog>(&f.window())->titleLabel(), u"Mover \""_s + hostile + u'"');
        findOpen<MoveGroupDialog>(&f.window())->dismiss();
        f.page->dialogs().confirmDeleteGroup(f.page, c, c.groups().at(0).id(), hostile);
        check(findOpen<DeleteGroupDialog>(&f.window())->titleLabel(), u"Excluir \""_s + hostile + u"\"?"_s);
        findOpen<DeleteGroupDialog>(&f.window())->dismiss();
        QTRY_VERIFY(!findOpen<DeleteGroupDialog>(&f.window()));
        f.page->dialogs().showExportGroup(f.page, c, c.groups().at(0).id(), hostile);
        auto* exportDialog = findOpen<ExportGroupDialog>(&f.window());
        QVERIFY(exportDialog);
        QCOMPARE(exportDialog->titleLabel()->textFormat(), Qt::PlainText);
        // Only the presence of the name is checked here, as the wording around it belongs to the
        // export dialog.
        QVERIFY(shown(exportDialog->titleLabel()->toolTip()).contains(hostile));

        // Nothing anywhere in the window carries the markup in a form that would be rendered.
        for (QWidget* widget : f.page->window()->findChildren<QWidget*>()) {
            // Text set with escaped markup does not contain the raw tags and is passed over. Where
            // the raw tags do occur, Qt must not take the text for rich text, or it would render
            // them.
            for (const QString& text : {widget->toolTip(), widget->whatsThis(), widget->statusTip()}) {
                if (text.contains(u"<img"_s) || text.contains(u"<b>"_s))
                    QVERIFY2(!Qt::mightBeRichText(text), qPrintable(text));
            }
            // A label left to detect its format by itself would render such a text, so any label
            // that carries the tag must be set to plain text outright.
            if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().contains(u"<img"_s))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    // The store refuses: the dialog stays open with what was typed, the list shows nothing that
    // is not stored, and a second click adds no second copy.
    void manualAdd_storeRefuses_staysOpenAndAddsNothing() {
        PageFixture f;
        auto& c = loaded(f);
        awaitTask(f.page->dialogs().showManualAdd(QPointer<QWidget>(f.page), c));
        auto* dialog = findOpen<ManualAddDialog>(&f.window());
        dialog->addressField()->setText(u"10.0.0.5"_s);
        // Switched on once the dialog is open and filled in, so that the save is the step that
        // meets the refusal.
        f.saved.refusal->refuseAll = true;
        dialog->saveButton()->click();
        dialog->saveButton()->click();
        // One banner for each click: the second attempt runs in full and is refused like the
        // first, and the list stays empty after both.
        QTRY_COMPARE(f.banners.size(), 2);
        QVERIFY(dialog->isOpen());
        QCOMPARE(dialog->addressField()->text(), u"10.0.0.5"_s);
        QVERIFY(c.equipments().isEmpty());
        QCOMPARE(f.banners[0].title, u"Erro ao Salvar"_s);
        QVERIFY(f.banners[0].isError);

        // The store accepts again and the same dialog is saved without retyping. A single device
        // at the end shows that neither refused attempt left a copy behind.
        f.saved.refusal->refuseAll = false;
        dialog->saveButton()->click();
        QTRY_VERIFY(!dialog->isOpen());
        QCOMPARE(c.equipments().size(), 1);
    }

    void editAndMove_storeRefuses_stayOpenAndChangeNothing() {
        PageFixture f;
        auto& c = loaded(f);
        awaitValue(c.addGroup(u"Obra"_s));
        const SavedEquipment device = addDevice(c, u"PDU 1"_s, c.groups().at(0).id());
        // Refusal starts after the group and the device are stored, as the setup needs the store
        // to accept them.
        f.saved.refusal->refuseAll = true;

        f.page->dialogs().showEditEquipment(f.page, c, device);
        auto* edit = findOpen<EditEquipmentDialog>(&f.window());
        edit->nameField()->setText(u"Outro"_s);
        edit->saveButton()->click();
        QTRY_COMPARE(f.banners.size(), 1);
        QVERIFY(edit->isOpen());
        QCOMPARE(c.equipments().at(0).customName(), u"PDU 1"_s);
        // The refused save left this dialog open, so it is closed by hand before the move dialog
        // is shown.
        edit->dismiss();

        f.page->dialogs().showMoveGroup(f.page, c, device);
        auto* move = findOpen<MoveGroupDialog>(&f.window());
        move->groupField()->setCurrentIndex(1);
        emit move->groupField()->activated(1);
        move->moveButton()->click();
        QTRY_COMPARE(f.banners.size(), 2);
        QVERIFY(move->isOpen());
        // The list still has the old group although another one was chosen: a move must not show
        // in the list unless it was stored.
        QCOMPARE(c.equipments().at(0).groupId(), device.groupId());
        for (const auto& banner : f.banners)
            QCOMPARE(banner.title, u"Erro ao Salvar"_s);
    }
};

// Supplies main() with the application object and runs the slots of the class. The moc output is
// included after it because a class with Q_OBJECT declared in a source file needs its generated
// code compiled in that same file.
QTEST_MAIN(MyDevicesDialogsTest)
#include "my_devices_dialogs_test.moc"

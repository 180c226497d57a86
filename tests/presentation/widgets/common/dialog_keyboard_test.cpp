// A dialog owns the keyboard while it is open, on the window as the program builds it and with
// keys sent to the window as the system sends them: Tab and Shift+Tab go round its own controls,
// Escape closes it from any of them, the page's keys and shortcuts do nothing under it, Enter
// confirms as a click on its confirming button does, and the Delete key on a saved device asks
// before the device and its history go.

#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/discovery/add_discovered_dialog.h"
#include "presentation/widgets/discovery/device_info_dialog.h"
#include "presentation/widgets/discovery/scan_diagnosis_dialog.h"
#include "presentation/widgets/my_devices/equipment_dialogs.h"
#include "presentation/widgets/my_devices/export_group_dialog.h"
#include "presentation/widgets/my_devices/group_dialogs.h"
#include "presentation/widgets/my_devices/history_dialog.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "support/my_devices_dialogs_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace my_devices;

namespace {

// Every dialog of the program, by the name the tables use.
const QStringList kDialogs{
    u"details"_s,      u"save found"_s,   u"scan diagnosis"_s, u"new group"_s,
    u"rename group"_s, u"delete group"_s, u"export group"_s,   u"manual add"_s,
    u"edit device"_s,  u"move device"_s,  u"history"_s,        u"remove device"_s,
};

void addDialogRows() {
    QTest::addColumn<QString>("dialog");
    for (const QString& name : kDialogs)
        QTest::newRow(qPrintable(name)) << name;
}

Device found(const QString& mac, const QString& ip, const QString& host) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = u"2"_s});
}

void press(PageFixture& f, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(f.window().windowHandle(), key, modifiers);
}

ModalDialog* openDialog(PageFixture& f) {
    return findOpen<ModalDialog>(&f.window());
}

int openDialogCount(PageFixture& f) {
    int count = 0;
    for (QWidget* child : f.window().findChildren<QWidget*>()) {
        if (auto* dialog = dynamic_cast<ModalDialog*>(child); dialog && dialog->isOpen())
            ++count;
    }
    return count;
}

QString describe(const QWidget* widget) {
    if (!widget)
        return u"nothing"_s;
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += u' ' + widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += u" \""_s + button->text() + u'"';
    return text;
}

// Opens `name` as the page does, the found-devices dialogs on the discovery tab and the others on
// "Meus Dispositivos", with a found device, a saved one ("Câmera") and the group "Geral" there to
// act on. Returns the dialog once it is open and done loading what it shows.
ModalDialog* open(PageFixture& f, const QString& name) {
    const bool discovery = name == u"details"_s || name == u"save found"_s || name == u"scan diagnosis"_s;
    const Device device = found(u"AA"_s, u"10.0.0.7"_s, u"Portaria"_s);
    if (discovery) {
        f.arrive({device});
        f.deviceTable()->focusRows();
    }
    MyEquipmentsController& c = loaded(f);
    const QString geral = c.groups().at(0).id();
    if (c.equipments().isEmpty())
        addDevice(c, u"Câmera"_s, geral);
    const SavedEquipment saved = c.equipments().at(0);
    if (!discovery) {
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        if (!QTest::qWaitFor([&f] { return f.myDevicesView() && f.myDevicesView()->isVisible(); }))
            return nullptr;
        f.myDevicesView()->list()->setFocus(Qt::TabFocusReason);
    }
    if (name == u"details"_s)
        f.page->dialogs().showDeviceInfo(f.page, device);
    else if (name == u"save found"_s)
        f.page->dialogs().showAddDiscovered(QPointer<QWidget>(f.page), device);
    else if (name == u"scan diagnosis"_s)
        f.page->dialogs().showScanDiagnosis();
    else if (name == u"new group"_s)
        f.page->dialogs().showAddGroup(f.page, c);
    else if (name == u"rename group"_s)
        f.page->dialogs().showEditGroup(f.page, c, geral, u"Geral"_s);
    else if (name == u"delete group"_s)
        f.page->dialogs().confirmDeleteGroup(f.page, c, geral, u"Geral"_s);
    else if (name == u"export group"_s)
        f.page->dialogs().showExportGroup(f.page, c, geral, u"Geral"_s);
    else if (name == u"manual add"_s)
        f.page->dialogs().showManualAdd(QPointer<QWidget>(f.page), c);
    else if (name == u"edit device"_s)
        f.page->dialogs().showEditEquipment(f.page, c, saved);
    else if (name == u"move device"_s)
        f.page->dialogs().showMoveGroup(f.page, c, saved);
    else if (name == u"history"_s)
        f.page->dialogs().showHistory(f.page, c, saved);
    else if (name == u"remove device"_s)
        f.page->dialogs().confirmRemoveEquipment(f.page, c, saved);
    if (!QTest::qWaitFor([&f] { return openDialog(f) != nullptr; }))
        return nullptr;
    ModalDialog* dialog = openDialog(f);
    // "Exportar CSV" of the history waits for the history to be read.
    if (!QTest::qWaitFor(
            [dialog] { return !dialog->defaultButton() || dialog->defaultButton()->isEnabled(); }))
        return nullptr;
    QCoreApplication::processEvents();
    return dialog;
}

// The controls Tab visits from the one that has the keyboard, round to it again.
QList<QWidget*> tabRound(PageFixture& f, ModalDialog* dialog, Qt::KeyboardModifiers modifiers,
                         QString& fault) {
    constexpr int kMostControls = 40;
    QWidget* start = QApplication::focusWidget();
    QList<QWidget*> visited{start};
    for (int i = 0; i < kMostControls; ++i) {
        press(f, Qt::Key_Tab, modifiers);
        QWidget* now = QApplication::focusWidget();
        if (!now || !dialog->isAncestorOf(now)) {
            fault = u"Tab %1 went to %2, out of the dialog"_s.arg(i + 1).arg(describe(now));
            return visited;
        }
        if (now == start)
            return visited;
        visited.append(now);
    }
    fault = u"Tab never came back to where it started"_s;
    return visited;
}

} // namespace

class DialogKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Tab goes round every control of the dialog and Shift+Tab goes round them the other way,
    // never onto the page; the page's shortcuts do nothing from any of them.
    void everyDialog_tabGoesRoundItsOwnControls_thePageKeysStaySilent_data() { addDialogRows(); }
    void everyDialog_tabGoesRoundItsOwnControls_thePageKeysStaySilent() {
        QFETCH(QString, dialog);
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        ModalDialog* open = ::open(f, dialog);
        QVERIFY(open);
        QTRY_VERIFY2(open->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(describe(QApplication::focusWidget())));
        const bool dark = f.registry.find<ThemeController>()->isDarkMode().value();

        QString fault;
        const QList<QWidget*> forward = tabRound(f, open, Qt::NoModifier, fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QList<QWidget*> backward = tabRound(f, open, Qt::ShiftModifier, fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The same ring the other way round: from the start, the last control first.
        std::reverse(backward.begin() + 1, backward.end());
        QCOMPARE(backward, forward);
        // Every button of the dialog is on the way, its closing and confirming ones among them.
        for (QPushButton* button : open->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(open) && button->isEnabled())
                QVERIFY2(forward.contains(button), qPrintable(describe(button)));
        }

        // The page's keys, from every control of the dialog.
        const int sends = f.repository->sends;
        for (QWidget* control : forward) {
            control->setFocus(Qt::TabFocusReason);
            press(f, Qt::Key_F5);
            press(f, Qt::Key_F, Qt::ControlModifier);
            press(f, Qt::Key_A, Qt::ControlModifier);
            QCoreApplication::processEvents();
            QVERIFY2(open->isOpen(), qPrintable(describe(control)));
            QCOMPARE(QApplication::focusWidget(), control);
        }
        QCOMPARE(f.repository->sends, sends);
        QCOMPARE(f.registry.find<ThemeController>()->isDarkMode().value(), dark);
        QCOMPARE(openDialogCount(f), 1);
    }

    // Escape closes the dialog whichever of its controls has the keyboard.
    void everyDialog_escapeClosesItFromEveryControl_data() { addDialogRows(); }
    void everyDialog_escapeClosesItFromEveryControl() {
        QFETCH(QString, dialog);
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        ModalDialog* first = ::open(f, dialog);
        QVERIFY(first);
        QString fault;
        const qsizetype controls = tabRound(f, first, Qt::NoModifier, fault).size();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        first->dismiss();
        QTRY_VERIFY(!openDialog(f));
        for (qsizetype stop = 0; stop < controls; ++stop) {
            ModalDialog* open = ::open(f, dialog);
            QVERIFY(open);
            for (qsizetype i = 0; i < stop; ++i)
                press(f, Qt::Key_Tab);
            const QString where = describe(QApplication::focusWidget());
            QVERIFY2(open->isAncestorOf(QApplication::focusWidget()), qPrintable(where));
            press(f, Qt::Key_Escape);
            QTRY_VERIFY2(!openDialog(f), qPrintable(where));
        }
    }

    // What a user saw: Tab from the details onto "Procurar Dispositivos" and Space scanned; six
    // Tabs from "Adicionar Dispositivo" onto the theme switch and Space turned the page dark.
    void space_afterTabs_neverActsOnThePage_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("tabs");
        QTest::newRow("details, one Tab") << u"details"_s << 1;
        QTest::newRow("manual add, six Tabs") << u"manual add"_s << 6;
        QTest::newRow("save found, four Tabs") << u"save found"_s << 4;
    }
    void space_afterTabs_neverActsOnThePage() {
        QFETCH(QString, dialog);
        QFETCH(int, tabs);
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        ModalDialog* open = ::open(f, dialog);
        QVERIFY(open);
        const bool dark = f.registry.find<ThemeController>()->isDarkMode().value();
        for (int i = 0; i < tabs; ++i)
            press(f, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(open->isAncestorOf(focused), qPrintable(describe(focused)));
        // Space on a control of the dialog is that control's business: "Fechar" closes, a
        // field takes a space.
        press(f, Qt::Key_Space);
        QCoreApplication::processEvents();
        QCOMPARE(f.repository->sends, 0);
        QCOMPARE(f.registry.find<ThemeController>()->isDarkMode().value(), dark);
        QVERIFY(!QApplication::activePopupWidget()); // the filter menu
        QVERIFY(openDialogCount(f) <= 1);
    }

    // Something that hands the keyboard to the page while a dialog is open does not leave it
    // there: it goes back to the dialog's control that had it, so Space and Enter cannot press
    // what the user cannot see.
    void keyboardHandedToThePage_goesBackToTheDialog_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("details") << u"details"_s;
        QTest::newRow("edit device") << u"edit device"_s;
    }
    void keyboardHandedToThePage_goesBackToTheDialog() {
        QFETCH(QString, dialog);
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        ModalDialog* open = ::open(f, dialog);
        QVERIFY(open);
        press(f, Qt::Key_Tab);
        QWidget* had = QApplication::focusWidget();
        QVERIFY(open->isAncestorOf(had));
        const bool dark = f.registry.find<ThemeController>()->isDarkMode().value();
        for (QWidget* pageControl :
             {static_cast<QWidget*>(f.themeButton()), static_cast<QWidget*>(f.tabs())}) {
            pageControl->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), had);
        }
        press(f, Qt::Key_Right); // on the tabs, would switch them
        QCOMPARE(f.page->activeTab().value(),
                 dialog == u"details"_s ? MainScreen::kDiscoveryTab : MainScreen::kMyDevicesTab);
        QCOMPARE(f.registry.find<ThemeController>()->isDarkMode().value(), dark);
        // Closed, it hands the keyboard back as before.
        press(f, Qt::Key_Escape);
        QTRY_VERIFY(!openDialog(f));
    }

    // A dialog opened over another: Tab goes round the one on top only, Escape closes that one
    // and the keyboard is back in the first, where Tab goes round again.
    void dialogOverADialog_theTopOneHasTheKeyboard() {
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        ModalDialog* below = ::open(f, u"details"_s);
        QVERIFY(below);
        QWidget* belowFocus = QApplication::focusWidget();
        QVERIFY(below->isAncestorOf(belowFocus));
        f.page->dialogs().showScanDiagnosis();
        QTRY_COMPARE(openDialogCount(f), 2);
        auto* above = findOpen<ScanDiagnosisDialog>(&f.window());
        QVERIFY(above);
        QTRY_VERIFY(above->isAncestorOf(QApplication::focusWidget()));
        QString fault;
        const QList<QWidget*> round = tabRound(f, above, Qt::NoModifier, fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(round.size() >= 2);
        // The first dialog's control cannot take the keyboard from the one on top.
        belowFocus->setFocus(Qt::OtherFocusReason);
        QVERIFY(above->isAncestorOf(QApplication::focusWidget()));

        press(f, Qt::Key_Escape);
        QTRY_COMPARE(openDialogCount(f), 1);
        QVERIFY(below->isOpen());
        QTRY_COMPARE(QApplication::focusWidget(), belowFocus);
        tabRound(f, below, Qt::NoModifier, fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        press(f, Qt::Key_Escape);
        QTRY_COMPARE(openDialogCount(f), 0);
    }

    // Enter confirms as a click on the confirming button does, with its checks and banners; a
    // button that has the keyboard takes Enter itself.
    void enter_confirmsAsAClickWould_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("typed");   // "field=text" put in before Enter
        QTest::addColumn<QString>("enterOn");     // the control with the keyboard
        QTest::addColumn<bool>("open");           // the dialog after Enter
        QTest::addColumn<QStringList>("banners"); // the titles raised
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("devices");
        const QStringList geral{u"Geral"_s};
        const QStringList camera{u"Câmera"_s};
        QTest::newRow("save found, in its name")
            << u"save found"_s << QStringList{u"name=Portão"_s} << u"name"_s << false
            << QStringList{u"Adicionado!"_s} << geral << QStringList{u"Câmera"_s, u"Portão"_s};
        QTest::newRow("manual add, no address: refused as by a click")
            << u"manual add"_s << QStringList{u"name=Rack"_s} << u"name"_s << true << QStringList{u"Erro"_s}
            << geral << camera;
        QTest::newRow("manual add, in its port")
            << u"manual add"_s << QStringList{u"name=Rack"_s, u"address=10.0.0.20"_s} << u"port"_s << false
            << QStringList{} << geral << QStringList{u"Câmera"_s, u"Rack"_s};
        QTest::newRow("edit device, in its address")
            << u"edit device"_s << QStringList{u"name=Portaria"_s, u"address=10.0.0.30"_s} << u"address"_s
            << false << QStringList{u"Atualizado"_s} << geral << QStringList{u"Portaria"_s};
        QTest::newRow("edit device, no address: stays")
            << u"edit device"_s << QStringList{u"address= "_s} << u"name"_s << true << QStringList{} << geral
            << camera;
        // Once, not twice: the field's own Enter and the default button are one confirmation.
        QTest::newRow("new group") << u"new group"_s << QStringList{u"name=Rack"_s} << u"name"_s << false
                                   << QStringList{} << QStringList{u"Geral"_s, u"Rack"_s} << camera;
        QTest::newRow("rename group") << u"rename group"_s << QStringList{u"name=Sala"_s} << u"name"_s
                                      << false << QStringList{} << QStringList{u"Sala"_s} << camera;
        QTest::newRow("move device, on its drop-down")
            << u"move device"_s << QStringList{} << u"group"_s << false << QStringList{u"Atualizado"_s}
            << geral << camera;
        QTest::newRow("delete group, on Cancelar")
            << u"delete group"_s << QStringList{} << u"cancel"_s << false << QStringList{} << geral << camera;
        QTest::newRow("remove device, on Cancelar") << u"remove device"_s << QStringList{} << u"cancel"_s
                                                    << false << QStringList{} << geral << camera;
        QTest::newRow("remove device, on its button") << u"remove device"_s << QStringList{} << u"confirm"_s
                                                      << false << QStringList{} << geral << QStringList{};
    }
    void enter_confirmsAsAClickWould() {
        QFETCH(QString, dialog);
        QFETCH(QStringList, typed);
        QFETCH(QString, enterOn);
        QFETCH(bool, open);
        QFETCH(QStringList, banners);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, devices);
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        ModalDialog* shown = ::open(f, dialog);
        QVERIFY(shown);
        MyEquipmentsController& c = loaded(f);
        f.banners.clear();

        const auto control = [shown](const QString& name) -> QWidget* {
            if (auto* d = dynamic_cast<AddDiscoveredDialog*>(shown))
                return name == u"name"_s ? static_cast<QWidget*>(d->nameField()) : nullptr;
            if (auto* d = dynamic_cast<ManualAddDialog*>(shown)) {
                return name == u"name"_s      ? static_cast<QWidget*>(d->nameField())
                       : name == u"address"_s ? static_cast<QWidget*>(d->addressField())
                       : name == u"port"_s    ? static_cast<QWidget*>(d->portField())
                                              : nullptr;
            }
            if (auto* d = dynamic_cast<EditEquipmentDialog*>(shown)) {
                return name == u"name"_s      ? static_cast<QWidget*>(d->nameField())
                       : name == u"address"_s ? static_cast<QWidget*>(d->addressField())
                                              : nullptr;
            }
            if (auto* d = dynamic_cast<GroupNameDialog*>(shown))
                return name == u"name"_s ? static_cast<QWidget*>(d->nameField()) : nullptr;
            if (auto* d = dynamic_cast<MoveGroupDialog*>(shown))
                return name == u"group"_s ? static_cast<QWidget*>(d->groupField()) : nullptr;
            if (auto* d = dynamic_cast<DeleteGroupDialog*>(shown))
                return name == u"cancel"_s ? static_cast<QWidget*>(d->cancelButton()) : nullptr;
            if (auto* d = dynamic_cast<RemoveEquipmentDialog*>(shown)) {
                return name == u"cancel"_s    ? static_cast<QWidget*>(d->cancelButton())
                       : name == u"confirm"_s ? static_cast<QWidget*>(d->removeButton())
                                              : nullptr;
            }
            return nullptr;
        };
        for (const QString& entry : typed) {
            auto* field = qobject_cast<QLineEdit*>(control(entry.section(u'=', 0, 0)));
            QVERIFY2(field, qPrintable(entry));
            field->setText(entry.section(u'=', 1));
        }
        QWidget* target = control(enterOn);
        QVERIFY2(target, qPrintable(enterOn));
        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        press(f, Qt::Key_Return);

        if (open) {
            QTRY_COMPARE(f.banners.size(), banners.size());
            QCoreApplication::processEvents();
            QVERIFY(shown->isOpen());
        } else {
            QTRY_VERIFY(!openDialog(f));
            QTRY_COMPARE(f.banners.size(), banners.size());
        }
        QStringList titles;
        for (const auto& banner : f.banners)
            titles.append(banner.title);
        QCOMPARE(titles, banners);
        QTRY_COMPARE(groupNames(c), groups);
        QTRY_COMPARE(deviceNames(c), devices);
    }

    // The Delete key on a saved device asks first, in the look of a group's deletion, and
    // hands the keyboard back to the list whatever the answer; "Remover" in its menu does not ask.
    void deleteKey_onASavedDevice_asksFirst() {
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        MyEquipmentsController& c = loaded(f);
        const QString geral = c.groups().at(0).id();
        addDevice(c, u"Câmera"_s, geral, u"10.0.0.9"_s);
        addDevice(c, u"Portão"_s, geral, u"10.0.0.10"_s);
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(f.myDevicesView() && f.myDevicesView()->isVisible());
        SavedDevicesView* list = f.myDevicesView()->list();
        list->setFocus(Qt::TabFocusReason);
        const SavedDevicesModel& model = f.myDevicesView()->model();
        list->setCurrentIndex(model.deviceIndex(model.groupRow(geral), 0));
        QTRY_COMPARE(QApplication::focusWidget(), list);

        press(f, Qt::Key_Delete);
        QTRY_VERIFY(findOpen<RemoveEquipmentDialog>(&f.window()));
        auto* asking = findOpen<RemoveEquipmentDialog>(&f.window());
        QCOMPARE(asking->titleLabel()->text(), u"Remover \"Câmera\"?"_s);
        QCOMPARE(asking->removeButton()->text(), u"Remover Dispositivo"_s);
        QCOMPARE(asking->cancelButton()->text(), u"Cancelar"_s);
        QCOMPARE(asking->defaultButton(), asking->removeButton());
        // Nothing gone yet, and the keyboard on "Cancelar", where a stray Enter loses nothing.
        QCOMPARE(deviceNames(c), (QStringList{u"Câmera"_s, u"Portão"_s}));
        QCOMPARE(QApplication::focusWidget(), asking->cancelButton());
        press(f, Qt::Key_Escape);
        QTRY_VERIFY(!findOpen<RemoveEquipmentDialog>(&f.window()));
        QCOMPARE(deviceNames(c), (QStringList{u"Câmera"_s, u"Portão"_s}));
        QTRY_COMPARE(QApplication::focusWidget(), list);

        press(f, Qt::Key_Delete);
        QTRY_VERIFY(findOpen<RemoveEquipmentDialog>(&f.window()));
        press(f, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), findOpen<RemoveEquipmentDialog>(&f.window())->removeButton());
        press(f, Qt::Key_Return);
        QTRY_COMPARE(deviceNames(c), QStringList{u"Portão"_s});
        QTRY_VERIFY(!findOpen<RemoveEquipmentDialog>(&f.window()));
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QVERIFY(f.banners.isEmpty());
    }
};

QTEST_MAIN(DialogKeyboardTest)
#include "dialog_keyboard_test.moc"

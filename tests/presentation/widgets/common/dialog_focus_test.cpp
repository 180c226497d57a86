// Where the keyboard is around the dialogs, on the window as the program builds it, with keys sent
// to the window as the system sends them: a dialog that asks for text takes what is typed at
// once, the details dialog closes on Enter, a closed dialog hands the keyboard back to the
// control or row it was opened from, and the focus mark is plain on a dialog's buttons and on
// the control the keyboard comes back to, in both themes.

#include "presentation/controllers/theme_controller.h"
#include "presentation/widgets/common/focus_ring.h"
#include "presentation/widgets/discovery/add_discovered_dialog.h"
#include "presentation/widgets/discovery/device_info_dialog.h"
#include "presentation/widgets/discovery/scan_diagnosis_dialog.h"
#include "presentation/widgets/my_devices/equipment_dialogs.h"
#include "presentation/widgets/my_devices/group_dialogs.h"
#include "support/my_devices_dialogs_support.h"

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using namespace my_devices;

namespace {

Device found(const QString& mac, const QString& ip, const QString& host) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = u"2"_s});
}

void typeIntoWindow(QWindow* window, const QString& text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QListView* deviceList(PageFixture& f) {
    return child<QListView>(f.deviceTable(), u"deviceList"_s);
}

// The contrast ratio of two opaque colours, as the accessibility guidelines compute it.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The focus ring shown around `control`, or null.
FocusRing* shownRing(QWidget* control) {
    for (FocusRing* ring : control->window()->findChildren<FocusRing*>()) {
        if (ring->control() == control && ring->isVisible())
            return ring;
    }
    return nullptr;
}

// What a case opens its dialog from, and the dialog's first field once open.
struct Opened {
    QWidget* opener = nullptr;
    std::function<QLineEdit*()> field;
};

} // namespace

class DialogFocusTest : public QObject {
    Q_OBJECT

private slots:
    void textDialog_typingAtOnceLandsInItsFirstField_closingGivesTheKeyboardBack_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("shown"); // what the field shows once the typing is done
        QTest::newRow("new group, from its button") << u"new group"_s << u"Rack"_s;
        // A field that holds a name starts with all of it selected: typing replaces it.
        QTest::newRow("rename group") << u"rename group"_s << u"Rack"_s;
        QTest::newRow("add by hand, from its button") << u"manual add"_s << u"Rack"_s;
        QTest::newRow("edit device") << u"edit device"_s << u"Rack"_s;
        QTest::newRow("save a found device, from its row") << u"save found"_s << u"Rack"_s;
    }

    void textDialog_typingAtOnceLandsInItsFirstField_closingGivesTheKeyboardBack() {
        QFETCH(QString, dialog);
        QFETCH(QString, shown);
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QWindow* window = f.window().windowHandle();
        Opened opened;

        if (dialog == u"save found"_s) {
            f.arrive(
                {found(u"AA"_s, u"10.0.0.7"_s, u"Portaria"_s), found(u"BB"_s, u"10.0.0.8"_s, u"Telhado"_s)});
            QTRY_COMPARE(f.deviceTable()->shownRowCount(), 2);
            f.deviceTable()->focusRows();
            QTest::keyClick(window, Qt::Key_Down);
            QTRY_COMPARE(deviceList(f)->currentIndex().row(), 1);
            opened.opener = deviceList(f);
            QTRY_VERIFY(opened.opener->hasFocus());
            // The row menu's "Adicionar Dispositivo", from the keyboard.
            QTest::keyClick(window, Qt::Key_Menu);
            QMenu* menu = f.deviceTable()->rowMenu();
            QTRY_VERIFY(menu && menu->isVisible());
            for (QAction* action : menu->actions()) {
                if (action->data().toString() == DeviceTableCard::kAddValue)
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
            opened.field = [&f]() -> QLineEdit* {
                auto* open = findOpen<AddDiscoveredDialog>(&f.window());
                return open ? open->nameField() : nullptr;
            };
        } else {
            MyEquipmentsController& c = loaded(f);
            const QString geral = c.groups().at(0).id();
            addDevice(c, u"Câmera"_s, geral);
            f.page->activeTab().set(MainScreen::kMyDevicesTab);
            QTRY_VERIFY(f.myDevicesView() && f.myDevicesView()->isVisible());
            const auto button = [&f](const char* name) {
                return child<QPushButton>(f.myDevicesView(), QString::fromLatin1(name));
            };
            if (dialog == u"new group"_s || dialog == u"manual add"_s) {
                opened.opener = button(dialog == u"new group"_s ? "newGroupButton" : "addDeviceButton");
                opened.opener->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(opened.opener->hasFocus());
                QTest::keyClick(window, Qt::Key_Space);
            } else {
                // Opened from a control that had the keyboard; the page hands the dialog no widget.
                opened.opener = f.myDevicesView()->findChild<QLineEdit*>(u"searchField"_s);
                QVERIFY(opened.opener);
                opened.opener->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(opened.opener->hasFocus());
                if (dialog == u"rename group"_s)
                    f.page->dialogs().showEditGroup(f.page, c, geral, u"Geral"_s);
                else
                    f.page->dialogs().showEditEquipment(f.page, c, c.equipments().at(0));
            }
            opened.field = [&f, dialog]() -> QLineEdit* {
                if (dialog == u"new group"_s || dialog == u"rename group"_s) {
                    auto* open = findOpen<GroupNameDialog>(&f.window());
                    return open ? open->nameField() : nullptr;
                }
                if (dialog == u"manual add"_s) {
                    auto* open = findOpen<ManualAddDialog>(&f.window());
                    return open ? open->nameField() : nullptr;
                }
                auto* open = findOpen<EditEquipmentDialog>(&f.window());
                return open ? open->nameField() : nullptr;
            };
        }

        QTRY_VERIFY(opened.field());
        QLineEdit* field = opened.field();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        typeIntoWindow(window, shown);
        QCOMPARE(field->text(), shown);

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!opened.field());
        QTRY_COMPARE(QApplication::focusWidget(), opened.opener);
        if (dialog == u"save found"_s)
            QCOMPARE(deviceList(f)->currentIndex().row(), 1); // the very row it was opened from
    }

    // Enter on a row opens its details; Enter there closes them, as "Fechar" does, and the row
    // has the keyboard again.
    void details_enterClosesThem_theRowHasTheKeyboardAgain() {
        PageFixture f;
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QWindow* window = f.window().windowHandle();
        f.arrive({found(u"AA"_s, u"10.0.0.7"_s, u"Portaria"_s), found(u"BB"_s, u"10.0.0.8"_s, u"Telhado"_s)});
        QTRY_COMPARE(f.deviceTable()->shownRowCount(), 2);
        f.deviceTable()->focusRows();
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(deviceList(f)->currentIndex().row(), 1);

        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(findOpen<DeviceInfoDialog>(&f.window()));
        DeviceInfoDialog* details = findOpen<DeviceInfoDialog>(&f.window());
        QVERIFY(details->defaultButton());
        QCOMPARE(details->defaultButton()->text(), u"Fechar"_s);
        QTRY_VERIFY(details->isAncestorOf(QApplication::focusWidget()));

        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!findOpen<DeviceInfoDialog>(&f.window()));
        QTRY_COMPARE(QApplication::focusWidget(), deviceList(f));
        QCOMPARE(deviceList(f)->currentIndex().row(), 1);

        // Enter is also the default button's when the keyboard is elsewhere in the dialog.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(findOpen<DeviceInfoDialog>(&f.window()));
        details = findOpen<DeviceInfoDialog>(&f.window());
        details->setFocus();
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(!findOpen<DeviceInfoDialog>(&f.window()));
    }

    // With the keyboard, each of a dialog's buttons shows a ring in a colour that stands out from
    // the dialog at 3:1 at least, and so does the button the keyboard goes back to once Esc has
    // closed the dialog; in both themes.
    void focusMark_plainOnDialogButtonsAndAfterTheDialogCloses_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void focusMark_plainOnDialogButtonsAndAfterTheDialogCloses() {
        QFETCH(bool, dark);
        PageFixture f;
        f.registry.find<ThemeController>()->isDarkMode().set(dark);
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        QWindow* window = f.window().windowHandle();
        const PagePalette palette = PagePalette::forTheme(dark);

        auto* opener = f.part<QToolButton>("scanDiagnosisButton");
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(findOpen<ScanDiagnosisDialog>(&f.window()));
        ScanDiagnosisDialog* dialog = findOpen<ScanDiagnosisDialog>(&f.window());
        int buttons = 0;
        for (int press = 0; press < 6; ++press) {
            QTest::keyClick(window, Qt::Key_Tab);
            auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (!button)
                continue;
            ++buttons;
            QVERIFY(dialog->isAncestorOf(button));
            FocusRing* ring = shownRing(button);
            QVERIFY2(ring, qPrintable(button->text()));
            const double ratio = contrast(ring->color(), palette.surface);
            QVERIFY2(ratio >= 3, qPrintable(u"%1 on %2"_s.arg(ratio).arg(button->text())));
        }
        QVERIFY(buttons >= 2);

        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!findOpen<ScanDiagnosisDialog>(&f.window()));
        QTRY_COMPARE(QApplication::focusWidget(), opener);
        FocusRing* ring = shownRing(opener);
        QVERIFY(ring);
        QVERIFY2(contrast(ring->color(), palette.pageBackground) >= 3,
                 qPrintable(QString::number(contrast(ring->color(), palette.pageBackground))));
        // Opened and closed with the mouse, the dialog leaves no ring behind.
        QTest::mouseClick(opener, Qt::LeftButton);
        QTRY_VERIFY(findOpen<ScanDiagnosisDialog>(&f.window()));
        const QList<QPushButton*> inDialog =
            findOpen<ScanDiagnosisDialog>(&f.window())->findChildren<QPushButton*>();
        const auto close = std::find_if(inDialog.cbegin(), inDialog.cend(),
                                        [](const QPushButton* b) { return b->text() == u"Fechar"_s; });
        QVERIFY(close != inDialog.cend());
        QTest::mouseClick(*close, Qt::LeftButton);
        QTRY_VERIFY(!findOpen<ScanDiagnosisDialog>(&f.window()));
        QTRY_COMPARE(QApplication::focusWidget(), opener);
        QVERIFY(!shownRing(opener));
    }
};

QTEST_MAIN(DialogFocusTest)
#include "dialog_focus_test.moc"

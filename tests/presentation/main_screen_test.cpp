/*
 * Drives the main screen as a user would and checks counts, badges, the filter menu, tabs, banners
 * and dialogs. Each test builds its own PageFixture, feeds it devices or clicks its widgets, then
 * reads the widgets, the controllers in the registry and the fixture's records of scans, opened
 * addresses and requested pictures. Effects that arrive through the event loop are waited for with
 * the QTRY macros, while those compared directly must already hold when the call returns.
 */
#include "presentation/widgets/discovery/add_discovered_dialog.h"
#include "presentation/widgets/discovery/device_info_dialog.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/common/filter_button.h"
#include "presentation/widgets/common/page_header.h"
#include "presentation/widgets/common/scan_button.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/common/warning_badge.h"
#include "support/page_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Builds a device from the fields a test cares about; the defaults for modelo and host let most
// callers name only the MAC and IP.
Device found(const QString& mac, const QString& ip, const QString& modelo = u"2"_s,
             const QString& host = u"pdu"_s) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = modelo});
}

// Flattens a menu into strings so that order, separators and ticks are compared in one go: a
// checked "PDUs" becomes "PDUs ✓" and a separator "---".
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? u"---"_s
                                           : action->text() + (action->isChecked() ? u" ✓"_s : QString()));
    return texts;
}

// The dialogs have no meta-object of their own, so they are told apart by their C++ type.
template <typename T> T* findOpen(QWidget* window) {
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // isOpen() is asked as well because a dismissed dialog can still be among the window's
        // children.
        if (auto* candidate = dynamic_cast<T*>(child); candidate && candidate->isOpen())
            return candidate;
    }
    // Null means no such dialog is open, which tests also use to wait for one to close.
    return nullptr;
}

} // namespace

class MainScreenTest : public QObject {
    Q_OBJECT

private slots:
    void start_showsDiscoveryTabWithEmptyTableAndQuietBar() {
        PageFixture f;
        QCOMPARE(f.page->header()->tabSwitcher()->activeTab(), 0);
        QVERIFY(f.page->deviceTable()->isVisible());
        QVERIFY(f.page->deviceTable()->isShowingEmptyState());
        QCOMPARE(f.page->foundDevicesCard()->valueText(), u"0"_s);
        QVERIFY(!f.page->zeroMacBadge()->isVisible());
        QVERIFY(!f.page->ipConflictBadge()->isVisible());
        QCOMPARE(f.page->filterButton()->selectedCount(), 0);
        QVERIFY(f.page->scanButton()->isEnabled());
        // Opening the page on the discovery tab must not create the controller of the other tab.
        QVERIFY(!f.registry.isCreated<MyEquipmentsController>());
    }

    void controlBar_countsAndBadgesFollowTheDevices() {
        PageFixture f;
        f.arrive({found(u"00:00:00:00:00:00"_s, u"10.0.0.5"_s), found(u"AA"_s, u"10.0.0.5"_s),
                  found(u"BB"_s, u"10.0.0.5"_s), found(u"CC"_s, u"10.0.0.6"_s)});
        QTRY_COMPARE(f.page->foundDevicesCard()->valueText(), u"4"_s);
        QVERIFY(f.page->zeroMacBadge()->isVisible());
        QCOMPARE(f.page->zeroMacBadge()->countLine(), u"1 MAC(s) zerado(s)"_s);
        QCOMPARE(f.page->zeroMacBadge()->caption(), u"Atenção"_s);
        QVERIFY(f.page->ipConflictBadge()->isVisible());
        QCOMPARE(f.page->ipConflictBadge()->countLine(), u"1 Conflito(s) de IP"_s);

        // A filter that matches nothing changes neither the card nor the badges.
        f.devices().toggleCategory(u"Inversores"_s);
        // The expected values are the old ones, so pending updates have to run first; otherwise
        // the comparison could pass before the filter took effect.
        QCoreApplication::processEvents();
        QCOMPARE(f.page->foundDevicesCard()->valueText(), u"4"_s);
        QCOMPARE(f.page->ipConflictBadge()->countLine(), u"1 Conflito(s) de IP"_s);
    }

    void filterButton_twoLooks_andMenuEntries() {
        PageFixture f;
        QMenu* closed = f.page->_buildFilterMenu();
        // With nothing selected there is no "Limpar Filtros" entry and no separator, only the
        // seven categories.
        QCOMPARE(menuTexts(closed), (QStringList{u"Controladores de Carga"_s, u"Inversores"_s,
                                                 u"Filtros de Linha"_s, u"PDUs"_s, u"Patch Panel PoE"_s,
                                                 u"Sensores e Monitoramento"_s, u"Fontes de Alimentação"_s}));
        // The test deletes the menus it has built itself.
        delete closed;

        // Selected in the reverse of menu order, to show that the menu keeps its fixed order.
        f.devices().toggleCategory(u"PDUs"_s);
        f.devices().toggleCategory(u"Inversores"_s);
        QTRY_COMPARE(f.page->filterButton()->selectedCount(), 2);
        QMenu* open = f.page->_buildFilterMenu();
        const QStringList texts = menuTexts(open);
        // The clear entry and its separator push the categories down by two: "Inversores" moves
        // from index 1 to 3 and "PDUs" from 3 to 5.
        QCOMPARE(texts.mid(0, 4), (QStringList{u"Limpar Filtros"_s, u"---"_s, u"Controladores de Carga"_s,
                                               u"Inversores ✓"_s}));
        QCOMPARE(texts.at(5), u"PDUs ✓"_s);

        // Choosing "Limpar Filtros" clears every category.
        open->actions().front()->trigger();
        // The clear entry is the front action only while a category is selected, which is why this
        // menu was built after the toggles.
        QTRY_COMPARE(f.page->filterButton()->selectedCount(), 0);
        QVERIFY(f.devices().selectedCategories().isEmpty());
        delete open;
    }

    void scanButton_disabledWhileScanning() {
        PageFixture f;
        QTest::mouseClick(f.page->scanButton(), Qt::LeftButton);
        // The scan state and the button change within the click itself, so no waiting is needed.
        QVERIFY(f.devices().isScanning().value());
        QVERIFY(!f.page->scanButton()->isEnabled());
        QVERIFY(f.page->scanButton()->isScanning());
        QTest::mouseClick(f.page->scanButton(), Qt::LeftButton); // lands on the disabled button
        // The second click must not send another scan request.
        QCOMPARE(f.repository->sends, 1);
        // The scan ends by itself; the limit is raised above the default five seconds of
        // QTRY_VERIFY to leave room for it.
        QTRY_VERIFY_WITH_TIMEOUT(f.page->scanButton()->isEnabled(), 6000);
    }

    void clearTable_emptiesListAndFilter() {
        PageFixture f;
        f.arrive({found(u"AA"_s, u"10.0.0.1"_s)});
        f.devices().toggleCategory(u"PDUs"_s);
        f.page->clearTableButton()->click();
        QVERIFY(f.devices().devices().isEmpty());
        // A filter left behind would go on hiding devices that arrive after the table was cleared.
        QVERIFY(f.devices().selectedCategories().isEmpty());
        QCOMPARE(f.page->clearTableButton()->text(), u"Limpar Tabela"_s);
    }

    void tabs_clickingSwitchesTheBodyAndStartsPollingOnlyOnMyDevices() {
        PageFixture f;
        auto controller = f.registry.find<MyEquipmentsController>();
        // Both tabs belong to one switcher widget, so the click has to be aimed at the middle of
        // the wanted tab's rectangle.
        QTest::mouseClick(f.page->header()->tabSwitcher(), Qt::LeftButton, {},
                          f.page->header()->tabSwitcher()->tabRect(1).center());
        QCOMPARE(MainScreen::activeTab().value(), 1);
        QVERIFY(!f.page->deviceTable()->isVisible());
        // Polling runs while the second tab is shown and has to stop on leaving it, as the check
        // after the second click confirms.
        QVERIFY(controller->isAutoPingActive());
        QTest::mouseClick(f.page->header()->tabSwitcher(), Qt::LeftButton, {},
                          f.page->header()->tabSwitcher()->tabRect(0).center());
        QCOMPARE(MainScreen::activeTab().value(), 0);
        QVERIFY(f.page->deviceTable()->isVisible());
        QVERIFY(!controller->isAutoPingActive());
    }

    void openWebPage_onlyWebAddressesReachTheBrowser_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        // Only http and https addresses with a host may be opened; a port is allowed.
        QTest::newRow("http") << u"http://10.0.0.5:80"_s << true;
        QTest::newRow("https") << u"https://camera.local:8443"_s << true;
        QTest::newRow("local file") << u"file:///C:/Windows/System32/calc.exe"_s << false;
        QTest::newRow("bare path") << u"/usr/bin/xterm"_s << false;
        QTest::newRow("other scheme") << u"smb://server/share"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        // The scheme is accepted but there is no host, so the address is still refused.
        QTest::newRow("not an address") << u"http://"_s << false;
        QTest::newRow("text") << u"isto não é endereço"_s << false;
    }

    void openWebPage_onlyWebAddressesReachTheBrowser() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        PageFixture f;
        awaitTask(f.page->_openWebPage(QPointer<QWidget>(f.page->deviceTable()), url));
        // The fixture's browser records what it is asked to open, so an empty list means the
        // address was stopped before reaching it.
        QCOMPARE(f.browser->opened.size(), opened ? 1 : 0);
        if (opened) {
            QVERIFY(f.banners.isEmpty());
        } else {
            QCOMPARE(f.banners.size(), 1);
            QCOMPARE(f.banners[0].title, u"Erro ao Abrir"_s);
            // The banner repeats the address exactly as it was passed in.
            QCOMPARE(f.banners[0].message, u"Não foi possível navegar para "_s + url);
            QVERIFY(f.banners[0].isError);
        }
    }

    void openWebPage_refusedByThePlatform_contextGone_isSilent() {
        PageFixture f;
        f.browser->refuseAll = true;
        // The row stands for the widget the request came from; being a child of the page, it could
        // also be cleaned up with it.
        auto* row = new QWidget(f.page.get());
        row->show();
        awaitTask(f.page->_openWebPage(QPointer<QWidget>(row), u"http://10.0.0.1:80"_s));
        // With the row still alive, a refusal by the platform is reported once.
        QCOMPARE(f.banners.size(), 1);
        // The late answer leaves a gap in which the row can be deleted while the request is
        // pending.
        f.browser->answerLater = true;
        // A QPointer turns null when its widget is deleted, which lets the waiting task notice
        // that its context is gone.
        QPointer<QWidget> gone(row);
        auto pending = f.page->_openWebPage(gone, u"http://10.0.0.1:80"_s);
        delete row;
        awaitTask(std::move(pending));
        // Still the one banner from the first call: a refusal whose context has gone is not
        // reported.
        QCOMPARE(f.banners.size(), 1);
    }

    void themeToggle_switchesAtOnceAndStoresTheChoice() {
        PageFixture f;
        auto theme = f.registry.find<ThemeController>();
        QTest::qWait(50); // the stored choice (none yet) has been read
        QVERIFY(theme->isDarkMode().value());
        QToolButton* button = f.page->header()->themeButton();
        // The tooltip names the theme a click leads to, so the dark theme offers "Modo Claro".
        QCOMPARE(button->toolTip(), u"Modo Claro"_s);
        button->click();
        QVERIFY(!theme->isDarkMode().value());
        // The palette follows within the click, while the stored value below arrives later and is
        // waited for.
        QVERIFY(!f.page->pagePalette().dark);
        QCOMPARE(button->toolTip(), u"Modo Escuro"_s);
        QTRY_COMPARE(f.saved.stored(u"is_dark_mode"_s), u"false"_s);
    }

    void deviceInfo_showsTheReplyAndAPlaceholderWithoutPicture() {
        PageFixture f;
        // No modelo is given, so there is no picture to ask for and the text falls back to its
        // placeholders. The tags in the host name check that a device's reply is not rendered as
        // markup.
        const Device device(DeviceFields{.host = u"<b>pdu</b>"_s, .mac = u"AA"_s, .ip = u"10.0.0.1"_s});
        f.page->_showDeviceInfo(f.page->deviceTable(), device);
        auto* dialog = findOpen<DeviceInfoDialog>(f.page.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->pictureState(), DeviceInfoDialog::PictureState::Unavailable);
        QVERIFY(f.images->requested.isEmpty());
        QCOMPARE(dialog->infoLines().at(1).second, u"Modelo Desconhecido  (nº: ---) "_s);
        QCOMPARE(dialog->infoLines().at(0).second, u"<b>pdu</b>"_s);
        QVERIFY(!dialog->findChildren<QLabel*>().isEmpty());
        // QLabel guesses the format by default and would show "<b>pdu</b>" in bold. Labels with
        // text must therefore be set to plain text; empty ones have nothing to render.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            QVERIFY(label->textFormat() == Qt::PlainText || label->text().isEmpty());
        dialog->dismiss();
        // Waits until the first dialog is closed, so that the next search cannot return it.
        QTRY_VERIFY(!findOpen<DeviceInfoDialog>(f.page.get()));

        f.images->picture = QImage(40, 20, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled before use.
        f.images->picture->fill(Qt::red);
        f.page->_showDeviceInfo(f.page->deviceTable(), found(u"BB"_s, u"10.0.0.2"_s, u"7"_s));
        dialog = findOpen<DeviceInfoDialog>(f.page.get());
        QTRY_COMPARE(dialog->pictureState(), DeviceInfoDialog::PictureState::Shown);
        // No picture was requested for the first device, so the front entry belongs to this one:
        // modelo "7" gives a path ending in /devices/7.png.
        QVERIFY(f.images->requested.front().endsWith(u"/devices/7.png"_s));
    }

    void addDialog_createsGeralWhenThereIsNoGroup_andRefusesASavedDevice() {
        PageFixture f;
        auto controller = f.registry.find<MyEquipmentsController>();
        // The fixture starts with a group, which has to go before the dialog can meet an empty
        // list.
        awaitTask(controller->deleteGroup(controller->groups().at(0).id()));
        QVERIFY(controller->groups().isEmpty());

        const Device device = found(u"AA:01"_s, u"10.0.0.1"_s, u"2"_s, u"pdu-sala"_s);
        // The task ends once the dialog is shown, not when it is closed, so the test can go on to
        // use it.
        awaitTask(f.page->_showAddDiscoveredModal(QPointer<QWidget>(f.page->deviceTable()), device));
        auto* dialog = findOpen<AddDiscoveredDialog>(f.page.get());
        QVERIFY(dialog);
        QCOMPARE(controller->groups().size(), 1);
        QCOMPARE(controller->groups().at(0).name(), u"Geral"_s);
        QCOMPARE(dialog->groupField()->currentText(), u"Geral"_s);
        // The name field starts with the host name of the device.
        QCOMPARE(dialog->nameField()->text(), u"pdu-sala"_s);

        // A name of blanks only counts as none, and the host name is saved instead.
        dialog->nameField()->setText(u"  "_s);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(controller->equipments().size(), 1);
        QCOMPARE(controller->equipments().at(0).customName(), u"pdu-sala"_s);
        QTRY_VERIFY(!dialog->isOpen());
        QCOMPARE(f.banners.last().title, u"Adicionado!"_s);

        // The same device again: the dialog still opens, and the duplicate is refused only on
        // saving.
        awaitTask(f.page->_showAddDiscoveredModal(QPointer<QWidget>(f.page->deviceTable()), device));
        dialog = findOpen<AddDiscoveredDialog>(f.page.get());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // The last banner was "Adicionado!", so waiting for a different title cannot succeed too
        // early.
        QTRY_COMPARE(f.banners.last().title, u"Atenção"_s);
        QCOMPARE(f.banners.last().message, u"Este dispositivo já está cadastrado em Meus Equipamentos"_s);
        // After a refusal the dialog stays open and the list keeps its single entry.
        QVERIFY(dialog->isOpen());
        QCOMPARE(controller->equipments().size(), 1);
    }
};

// Widgets and mouse events need a full QApplication, which this macro creates.
QTEST_MAIN(MainScreenTest)
#include "main_screen_test.moc"

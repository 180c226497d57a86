#include "presentation/theme/page_palette.h"
#include "presentation/widgets/common/filter_button.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/page_header.h"
#include "presentation/widgets/common/scan_button.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/common/warning_badge.h"
#include "presentation/widgets/discovery/add_discovered_dialog.h"
#include "presentation/widgets/discovery/device_info_dialog.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_icons.h"
#include "support/page_fixture.h"
#include "support/recording_paint_device.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

Device found(const QString& mac, const QString& ip, const QString& modelo = u"2"_s,
             const QString& host = u"pdu"_s) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = modelo});
}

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
        if (auto* candidate = dynamic_cast<T*>(child); candidate && candidate->isOpen())
            return candidate;
    }
    return nullptr;
}

// Where `widget` lies in the window, in the window's pixels.
QRect inWindow(const QWidget* widget, const QWidget& window) {
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// Puts a theme in effect and waits until the old one has faded out.
void useTheme(PageFixture& f, bool dark) {
    f.registry.find<ThemeController>()->isDarkMode().set(dark);
    QTRY_VERIFY(!f.root->fadeOverlay());
    QCoreApplication::processEvents();
}

int colourDistance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// `over` laid at `opacity` on `under`, as the painter blends it.
QRgb blended(const QColor& under, const QColor& over, double opacity) {
    const auto mix = [opacity](int a, int b) { return int(std::lround(a + (b - a) * opacity)); };
    return qRgb(mix(under.red(), over.red()), mix(under.green(), over.green()),
                mix(under.blue(), over.blue()));
}

} // namespace

class MainScreenTest : public QObject {
    Q_OBJECT

private slots:
    void start_showsDiscoveryTabWithEmptyTableAndQuietBar() {
        PageFixture f;
        QCOMPARE(f.tabs()->activeTab(), 0);
        QVERIFY(f.deviceTable()->isVisible());
        QVERIFY(f.deviceTable()->isShowingEmptyState());
        QCOMPARE(f.foundDevicesCard()->valueText(), u"0"_s);
        QVERIFY(!f.zeroMacBadge()->isVisible());
        QVERIFY(!f.ipConflictBadge()->isVisible());
        QCOMPARE(f.filterButton()->selectedCount(), 0);
        QVERIFY(f.scanButton()->isEnabled());
        QVERIFY(!f.registry.isCreated<MyEquipmentsController>());
    }

    void controlBar_countsAndBadgesFollowTheDevices() {
        PageFixture f;
        f.arrive({found(u"00:00:00:00:00:00"_s, u"10.0.0.5"_s), found(u"AA"_s, u"10.0.0.5"_s),
                  found(u"BB"_s, u"10.0.0.5"_s), found(u"CC"_s, u"10.0.0.6"_s)});
        QTRY_COMPARE(f.foundDevicesCard()->valueText(), u"4"_s);
        QVERIFY(f.zeroMacBadge()->isVisible());
        QCOMPARE(f.zeroMacBadge()->countLine(), u"1 MAC(s) zerado(s)"_s);
        QCOMPARE(f.zeroMacBadge()->caption(), u"Atenção"_s);
        QVERIFY(f.ipConflictBadge()->isVisible());
        QCOMPARE(f.ipConflictBadge()->countLine(), u"1 Conflito(s) de IP"_s);

        // A filter that matches nothing changes neither the card nor the badges.
        f.devices().toggleCategory(u"Inversores"_s);
        QCoreApplication::processEvents();
        QCOMPARE(f.foundDevicesCard()->valueText(), u"4"_s);
        QCOMPARE(f.ipConflictBadge()->countLine(), u"1 Conflito(s) de IP"_s);
    }

    void conflictBadge_drawsTheTagsShieldWithAQuestionMark() {
        PageFixture f;
        f.arrive({found(u"AA"_s, u"10.0.0.5"_s), found(u"BB"_s, u"10.0.0.5"_s)});
        QTRY_VERIFY(f.ipConflictBadge()->isVisible());
        RecordingPaintDevice device(f.ipConflictBadge()->size());
        f.ipConflictBadge()->render(&device);
        const QString shield = materialIconText(tableIconName(TableIcon::ShieldQuestion));
        QVERIFY(!shield.isEmpty());
        QVERIFY2(device.record().text(shield, PageColors::kOrangeAccent),
                 qPrintable(device.record().describe()));
    }

    void filterButton_twoLooks_andMenuEntries() {
        PageFixture f;
        QMenu* closed = f.page->discoveryTab().buildFilterMenu();
        QCOMPARE(menuTexts(closed), (QStringList{u"Controladores de Carga"_s, u"Inversores"_s,
                                                 u"Filtros de Linha"_s, u"PDUs"_s, u"Patch Panel PoE"_s,
                                                 u"Sensores e Monitoramento"_s, u"Fontes de Alimentação"_s}));
        delete closed;

        f.devices().toggleCategory(u"PDUs"_s);
        f.devices().toggleCategory(u"Inversores"_s);
        QTRY_COMPARE(f.filterButton()->selectedCount(), 2);
        QMenu* open = f.page->discoveryTab().buildFilterMenu();
        const QStringList texts = menuTexts(open);
        QCOMPARE(texts.mid(0, 4), (QStringList{u"Limpar Filtros"_s, u"---"_s, u"Controladores de Carga"_s,
                                               u"Inversores ✓"_s}));
        QCOMPARE(texts.at(5), u"PDUs ✓"_s);

        // Choosing "Limpar Filtros" clears every category.
        open->actions().front()->trigger();
        QTRY_COMPARE(f.filterButton()->selectedCount(), 0);
        QVERIFY(f.devices().selectedCategories().isEmpty());
        delete open;
    }

    void filterMenu_openedFromTheButton_entriesAndCornersAsTheBarAsks() {
        PageFixture f;
        f.devices().toggleCategory(u"PDUs"_s);
        QTRY_COMPARE(f.filterButton()->selectedCount(), 1);
        QTest::mouseClick(f.filterButton(), Qt::LeftButton);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->geometry().top(), f.filterButton()->mapToGlobal(QPoint(0, 0)).y() + 52);

        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.at(0)->text(), u"Limpar Filtros"_s);
        QCOMPARE(menu->actionGeometry(actions.at(0)).height(), 36);
        QVERIFY(actions.at(1)->isSeparator());
        for (qsizetype i = 2; i < actions.size(); ++i)
            QCOMPARE(menu->actionGeometry(actions.at(i)).height(), 48);

        const PagePalette palette = PagePalette::forTheme(true);
        const QImage shot = menu->grab().toImage();
        const auto near = [&shot](const QRect& area, const QColor& color) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    n += colourDistance(shot.pixel(x, y), color.rgba()) < 40 ? 1 : 0;
            }
            return n;
        };
        QAction* pdus = nullptr;
        QAction* inversores = nullptr;
        for (QAction* action : actions) {
            if (action->text() == u"PDUs"_s)
                pdus = action;
            if (action->text() == u"Inversores"_s)
                inversores = action;
        }
        // "Limpar Filtros": its icon and label in the red accent, nothing in the text colour.
        const QRect clear = menu->actionGeometry(actions.at(0));
        QVERIFY2(near(clear, PageColors::kRedAccent) > 40,
                 qPrintable(QString::number(near(clear, PageColors::kRedAccent))));
        QCOMPARE(near(clear, palette.text), 0);
        // The chosen category: ticked, its name in the accent; the others in the text colour.
        const QRect chosen = menu->actionGeometry(pdus);
        QVERIFY2(near(chosen, palette.accent) > 40,
                 qPrintable(QString::number(near(chosen, palette.accent))));
        QCOMPARE(near(chosen, palette.text), 0);
        const QRect other = menu->actionGeometry(inversores);
        QCOMPARE(near(other, palette.accent), 0);
        QVERIFY(near(other, palette.text) > 20);
        // Corners rounded with a 12 px radius: the page shows through the corner, not 6 px in.
        const int w = shot.width() - 1;
        const int h = shot.height() - 1;
        for (const QPoint outside : {QPoint(2, 2), QPoint(w - 2, 2), QPoint(2, h - 2), QPoint(w - 2, h - 2)})
            QCOMPARE(qAlpha(shot.pixel(outside)), 0);
        for (const QPoint inside : {QPoint(6, 6), QPoint(w - 6, 6), QPoint(6, h - 6), QPoint(w - 6, h - 6)})
            QCOMPARE(qAlpha(shot.pixel(inside)), 255);
        QCOMPARE(shot.pixel(w / 2, 3), palette.surface.rgba());
        menu->close();
    }

    void scanButton_disabledWhileScanning() {
        PageFixture f;
        QTest::mouseClick(f.scanButton(), Qt::LeftButton);
        QVERIFY(f.devices().isScanning().value());
        QVERIFY(!f.scanButton()->isEnabled());
        QVERIFY(f.scanButton()->isScanning());
        QTest::mouseClick(f.scanButton(), Qt::LeftButton); // lands on the disabled button
        QCOMPARE(f.repository->sends, 1);
        QTRY_VERIFY_WITH_TIMEOUT(f.scanButton()->isEnabled(), 6000);
    }

    void clearTable_emptiesListAndFilter() {
        PageFixture f;
        f.arrive({found(u"AA"_s, u"10.0.0.1"_s)});
        f.devices().toggleCategory(u"PDUs"_s);
        f.clearTableButton()->click();
        QVERIFY(f.devices().devices().isEmpty());
        QVERIFY(f.devices().selectedCategories().isEmpty());
        QCOMPARE(f.clearTableButton()->text(), u"Limpar Tabela"_s);
    }

    void tabs_clickingSwitchesTheBodyAndStartsPollingOnlyOnMyDevices() {
        PageFixture f;
        auto controller = f.registry.find<MyEquipmentsController>();
        QTest::mouseClick(f.tabs(), Qt::LeftButton, {}, f.tabs()->tabRect(1).center());
        QCOMPARE(f.page->activeTab().value(), 1);
        QVERIFY(!f.deviceTable()->isVisible());
        QVERIFY(controller->isAutoPingActive());
        QTest::mouseClick(f.tabs(), Qt::LeftButton, {}, f.tabs()->tabRect(0).center());
        QCOMPARE(f.page->activeTab().value(), 0);
        QVERIFY(f.deviceTable()->isVisible());
        QVERIFY(!controller->isAutoPingActive());
    }

    void openWebPage_onlyTheDevicesOwnPageReachesTheBrowser_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened"); // empty: refused with the banner
        QTest::newRow("http") << u"http://10.0.0.5:80"_s << u"http://10.0.0.5:80"_s;
        QTest::newRow("https, host name") << u"https://camera.local:8443"_s << u"https://camera.local:8443"_s;
        QTest::newRow("scheme in capitals") << u"HTTP://10.0.0.5:8080"_s << u"http://10.0.0.5:8080"_s;
        QTest::newRow("empty port") << u"http://10.0.0.5:"_s << u"http://10.0.0.5"_s;
        QTest::newRow("IPv6 in brackets") << u"http://[fe80::1]:80"_s << u"http://[fe80::1]:80"_s;
        QTest::newRow("highest port") << u"http://10.0.0.5:65535"_s << u"http://10.0.0.5:65535"_s;
        // A reply's port line or a backup's address must never lead to another host.
        QTest::newRow("user info in the port") << u"http://10.0.0.5:80@evil.example/login"_s << QString();
        QTest::newRow("user info in the address") << u"http://10.0.0.5:80@evil.example:80"_s << QString();
        QTest::newRow("path in the address") << u"http://evil.example/x?:80"_s << QString();
        QTest::newRow("fragment in the port") << u"http://10.0.0.5:80#@evil.example"_s << QString();
        QTest::newRow("backslash") << u"http://evil.example\\@10.0.0.5:80"_s << QString();
        QTest::newRow("percent escape") << u"http://10.0.0.5%2f@evil.example:80"_s << QString();
        QTest::newRow("space in the host") << u"http://10.0.0.5 evil.example:80"_s << QString();
        QTest::newRow("port zero") << u"http://10.0.0.5:0"_s << QString();
        QTest::newRow("port too high") << u"http://10.0.0.5:65536"_s << QString();
        QTest::newRow("port not a number") << u"http://10.0.0.5:abc"_s << QString();
        QTest::newRow("signed port") << u"http://10.0.0.5:+80"_s << QString();
        QTest::newRow("address typed as a web address") << u"http://http://10.0.0.5:80"_s << QString();
        QTest::newRow("IPv6 without brackets") << u"http://fe80::1:80"_s << QString();
        QTest::newRow("local file") << u"file:///C:/Windows/System32/calc.exe"_s << QString();
        QTest::newRow("bare path") << u"/usr/bin/xterm"_s << QString();
        QTest::newRow("other scheme") << u"smb://server/share"_s << QString();
        QTest::newRow("script") << u"javascript:alert(1)"_s << QString();
        QTest::newRow("not an address") << u"http://"_s << QString();
        QTest::newRow("no host") << u"http://:80"_s << QString();
        QTest::newRow("text") << u"isto não é endereço"_s << QString();
    }

    void openWebPage_onlyTheDevicesOwnPageReachesTheBrowser() {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        PageFixture f;
        awaitTask(f.page->dialogs().openWebPage(QPointer<QWidget>(f.deviceTable()), url));
        if (!opened.isEmpty()) {
            QCOMPARE(f.browser->opened, QStringList{opened});
            QVERIFY(f.banners.isEmpty());
        } else {
            QVERIFY(f.browser->asked.isEmpty());
            QVERIFY(f.browser->opened.isEmpty());
            QCOMPARE(f.banners.size(), 1);
            QCOMPARE(f.banners[0].title, u"Erro ao Abrir"_s);
            QCOMPARE(f.banners[0].message, u"Não foi possível navegar para "_s + url);
            QVERIFY(f.banners[0].isError);
        }
    }

    void openWebPage_refusedByThePlatform_contextGone_isSilent() {
        PageFixture f;
        f.browser->refuseAll = true;
        auto* row = new QWidget(f.page);
        row->show();
        awaitTask(f.page->dialogs().openWebPage(QPointer<QWidget>(row), u"http://10.0.0.1:80"_s));
        QCOMPARE(f.banners.size(), 1);
        f.browser->answerLater = true;
        QPointer<QWidget> gone(row);
        auto pending = f.page->dialogs().openWebPage(gone, u"http://10.0.0.1:80"_s);
        delete row;
        awaitTask(std::move(pending));
        QCOMPARE(f.banners.size(), 1);
    }

    // The system took the address and could not open it (no browser set up): a click on the
    // row of the table that did nothing is told as the failure it is.
    void openWebPage_systemFailsToOpen_redBannerWithTheAddress() {
        PageFixture f;
        f.browser->failToOpen = true;
        f.arrive({found(u"AA:BB:CC:00:00:01"_s, u"10.0.0.7"_s)});
        auto* list = child<QListView>(f.deviceTable(), u"deviceList"_s);
        QTRY_COMPARE(f.deviceTable()->shownRowCount(), 1);
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + row.width() / 4, row.center().y()));
        QTRY_COMPARE(f.banners.size(), 1);
        QCOMPARE(f.browser->opened.size(), 1);
        QCOMPARE(f.banners[0].title, u"Erro ao Abrir"_s);
        QCOMPARE(f.banners[0].message,
                 u"Não foi possível navegar para "_s + f.devices().devices().at(0).webUrl());
        QVERIFY(f.banners[0].isError);
    }

    void discoveryTab_tableAndClearAction_leaveTheBodyPaddingAround() {
        PageFixture f;
        const QWidget& window = f.window();
        const QRect table = inWindow(f.deviceTable(), window);
        const QRect clear = inWindow(f.clearTableButton(), window);
        QCOMPARE(table.left(), 20);
        QCOMPARE(window.width() - (table.right() + 1), 20);
        // The range sweep's bar sits 12 px under the control bar, the table 20 px under it.
        const QWidget* sweepBar = f.window().findChild<QWidget*>(u"rangeSweepBar"_s);
        QVERIFY(sweepBar);
        QCOMPARE(table.top(), f.header()->height() + 20 + f.foundDevicesCard()->parentWidget()->height() +
                                  12 + sweepBar->height() + 20);
        // 10 px between the card and the row of "Limpar Tabela", 10 px under that row, and the
        // body's 20 px under everything.
        QCOMPARE(clear.top() - (table.bottom() + 1), 10);
        QCOMPARE(window.height() - (clear.bottom() + 1), 30);
        QCOMPARE(window.width() - (clear.right() + 1), 20);
    }

    void header_bothThemes_bandMeetsThePageWithoutARule() {
        PageFixture f;
        for (const bool dark : {true, false}) {
            useTheme(f, dark);
            const PagePalette palette = PagePalette::forTheme(dark);
            const QImage shot = f.window().grab().toImage();
            const int lastRow = f.header()->height() - 1;
            // Left of the logo and between the tabs and the theme switch.
            for (const int x : {4, 800}) {
                QCOMPARE(shot.pixel(x, lastRow - 1), palette.surface.rgba());
                QCOMPARE(shot.pixel(x, lastRow), palette.surface.rgba());
                QCOMPARE(shot.pixel(x, lastRow + 1), palette.pageBackground.rgba());
            }
        }
    }

    void themeSwitch_bothThemes_drawsAnOutlinedSunOrMoon() {
        PageFixture f;
        for (const bool dark : {true, false}) {
            useTheme(f, dark);
            const PagePalette palette = PagePalette::forTheme(dark);
            QWidget& window = f.window();
            const QImage icon = window.grab().toImage().copy(inWindow(f.themeButton(), window));
            const QRgb background = palette.surface.rgba();
            const auto isInk = [&](int x, int y) {
                return colourDistance(icon.pixel(x, y), background) > 120;
            };
            QRect ink;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    if (isInk(x, y))
                        ink |= QRect(x, y, 1, 1);
                }
            }
            QVERIFY2(ink.width() >= 14 && ink.height() >= 14,
                     qPrintable(u"ink %1 x %2"_s.arg(ink.width()).arg(ink.height())));
            // An outline encloses background: the sun's ring its disc, the moon's outline its
            // body. A filled glyph encloses nothing. Background that cannot be reached from the
            // edge of the button without crossing ink is enclosed.
            QList<QPoint> open;
            QSet<quint64> reached;
            const auto visit = [&](int x, int y) {
                if (x < 0 || y < 0 || x >= icon.width() || y >= icon.height() || isInk(x, y))
                    return;
                if (!reached.contains((quint64(y) << 32) | quint64(x))) {
                    reached.insert((quint64(y) << 32) | quint64(x));
                    open.append(QPoint(x, y));
                }
            };
            for (int x = 0; x < icon.width(); ++x) {
                visit(x, 0);
                visit(x, icon.height() - 1);
            }
            for (int y = 0; y < icon.height(); ++y) {
                visit(0, y);
                visit(icon.width() - 1, y);
            }
            while (!open.isEmpty()) {
                const QPoint at = open.takeLast();
                visit(at.x() + 1, at.y());
                visit(at.x() - 1, at.y());
                visit(at.x(), at.y() + 1);
                visit(at.x(), at.y() - 1);
            }
            int enclosed = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x)
                    enclosed += !isInk(x, y) && !reached.contains((quint64(y) << 32) | quint64(x)) ? 1 : 0;
            }
            QVERIFY2(enclosed >= 6, qPrintable(u"%1 enclosed pixels"_s.arg(enclosed)));
        }
    }

    void themeToggle_switchesAtOnceAndStoresTheChoice() {
        PageFixture f;
        auto theme = f.registry.find<ThemeController>();
        QTest::qWait(50); // the stored choice (none yet) has been read
        QVERIFY(theme->isDarkMode().value());
        QToolButton* button = f.themeButton();
        QCOMPARE(button->toolTip(), u"Modo Claro"_s);
        button->click();
        QVERIFY(!theme->isDarkMode().value());
        // The page is drawn in the light palette at once.
        QCOMPARE(f.page->palette().color(QPalette::Window), PagePalette::forTheme(false).pageBackground);
        QCOMPARE(button->toolTip(), u"Modo Escuro"_s);
        QTRY_COMPARE(f.saved.stored(u"is_dark_mode"_s), u"false"_s);
    }

    // A choice the store refuses is said in a red banner, as every refused save is.
    void themeToggle_refusedByTheStore_isToldInARedBanner() {
        PageFixture f;
        QTest::qWait(50); // the stored choice (none yet) has been read
        f.saved.refusal->refuseKey = u"is_dark_mode"_s;
        f.themeButton()->click();
        QTRY_COMPARE(f.banners.size(), 1);
        QCOMPARE(f.banners[0].title, u"Erro ao Salvar"_s);
        QCOMPARE(f.banners[0].message,
                 u"O tema escolhido não foi salvo e não será mantido ao reabrir o programa: "_s +
                     RefusingPreferenceStore::kReason);
        QVERIFY(f.banners[0].isError);
        QVERIFY(!f.registry.find<ThemeController>()->isDarkMode().value());
        QVERIFY(f.saved.stored(u"is_dark_mode"_s).isEmpty());
    }

    void deviceInfo_showsTheReplyAndAPlaceholderWithoutPicture() {
        PageFixture f;
        const Device device(DeviceFields{.host = u"<b>pdu</b>"_s, .mac = u"AA"_s, .ip = u"10.0.0.1"_s});
        f.page->dialogs().showDeviceInfo(f.deviceTable(), device);
        auto* dialog = findOpen<DeviceInfoDialog>(&f.window());
        QVERIFY(dialog);
        QCOMPARE(dialog->pictureState(), DeviceInfoDialog::PictureState::Unavailable);
        QVERIFY(f.images->requested.isEmpty());
        QCOMPARE(dialog->infoLines().at(1).second, u"Modelo Desconhecido  (nº: ---) "_s);
        QCOMPARE(dialog->infoLines().at(0).second, u"<b>pdu</b>"_s);
        // A device whose way in is not known (typed in, say) shows the placeholder there.
        QCOMPARE(dialog->infoLines().size(), 8);
        QCOMPARE(dialog->infoLines().last(), (QPair<QString, QString>{u"Adaptador"_s, u"---"_s}));
        QVERIFY(!dialog->findChildren<QLabel*>().isEmpty());
        for (QLabel* label : dialog->findChildren<QLabel*>())
            QVERIFY(label->textFormat() == Qt::PlainText || label->text().isEmpty());
        dialog->dismiss();
        QTRY_VERIFY(!findOpen<DeviceInfoDialog>(&f.window()));

        f.images->picture = QImage(40, 20, QImage::Format_ARGB32);
        f.images->picture->fill(Qt::red);
        f.page->dialogs().showDeviceInfo(
            f.deviceTable(),
            found(u"BB"_s, u"10.0.0.2"_s, u"7"_s).receivedThrough(u"<i>Ethernet 2</i>"_s, u"10.0.0.50"_s));
        dialog = findOpen<DeviceInfoDialog>(&f.window());
        QTRY_COMPARE(dialog->pictureState(), DeviceInfoDialog::PictureState::Shown);
        QVERIFY(f.images->requested.front().endsWith(u"/devices/7.png"_s));
        // The adapter's name is the system's (a user can name an adapter anything): plain text.
        QCOMPARE(dialog->infoLines().last().second, u"<i>Ethernet 2</i> (10.0.0.50)"_s);
        const auto labels = dialog->findChildren<QLabel*>();
        const auto shown = std::find_if(labels.cbegin(), labels.cend(), [](QLabel* label) {
            return label->text() == u"<i>Ethernet 2</i> (10.0.0.50)"_s;
        });
        QVERIFY(shown != labels.cend());
        QCOMPARE((*shown)->textFormat(), Qt::PlainText);
        QVERIFY((*shown)->isVisible());
    }

    void deviceInfo_titleIcon_sitsOnATileOfTheAccent() {
        PageFixture f;
        for (const bool dark : {true, false}) {
            useTheme(f, dark);
            const PagePalette palette = PagePalette::forTheme(dark);
            f.page->dialogs().showDeviceInfo(f.deviceTable(), found(u"AA"_s, u"10.0.0.1"_s));
            auto* dialog = findOpen<DeviceInfoDialog>(&f.window());
            QVERIFY(dialog);
            auto* tile = dialog->findChild<QWidget*>(u"titleIcon"_s);
            QVERIFY(tile);
            QCoreApplication::processEvents();
            const QRect area = inWindow(tile, f.window());
            const QImage shot = f.window().grab().toImage();
            // Inside the tile, clear of its rounded corners and of the icon: the accent at 12 %
            // over the dialog's surface. Beside it, the surface alone.
            const QRgb tint = blended(palette.surface, palette.accent, 0.12);
            for (const QPoint inside :
                 {QPoint(area.center().x(), area.top() + 2), QPoint(area.left() + 2, area.center().y())})
                QVERIFY2(colourDistance(shot.pixel(inside), tint) <= 4,
                         qPrintable(QColor::fromRgba(shot.pixel(inside)).name()));
            QCOMPARE(shot.pixel(area.left() - 3, area.center().y()), palette.surface.rgba());
            // The icon itself, in the accent.
            int accent = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    accent += shot.pixel(x, y) == palette.accent.rgba() ? 1 : 0;
            }
            QVERIFY(accent > 20);
            dialog->dismiss();
            QTRY_VERIFY(!findOpen<DeviceInfoDialog>(&f.window()));
        }
    }

    // The title's icon keeps the gap every dialog title has from its text, in both themes.
    void addDialog_titleIconStandsClearOfItsText() {
        for (const bool dark : {true, false}) {
            PageFixture f;
            useTheme(f, dark);
            const PagePalette palette = PagePalette::forTheme(dark);
            awaitTask(f.page->dialogs().showAddDiscovered(QPointer<QWidget>(f.deviceTable()),
                                                          found(u"AA:01"_s, u"10.0.0.1"_s)));
            auto* dialog = findOpen<AddDiscoveredDialog>(&f.window());
            QVERIFY(dialog);
            QLabel* title = nullptr;
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text() == u"Adicionar a Meus Dispositivos"_s)
                    title = label;
            }
            QVERIFY(title);
            const QImage image = dialog->grab().toImage();
            const auto near = [](const QColor& a, const QColor& b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                           std::abs(a.blue() - b.blue()) <
                       90;
            };
            // Across the title's band: the icon's last accent column, the text's first ink column.
            // The title sits in the dialog's scrolling content: its place in the dialog is mapped.
            const QRect band(title->mapTo(dialog, QPoint(0, 0)), title->size());
            int iconRight = -1;
            int textLeft = image.width();
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (x < band.left() + 4 && near(pixel, palette.accent))
                        iconRight = std::max(iconRight, x);
                    if (near(pixel, palette.text))
                        textLeft = std::min(textLeft, x);
                }
            }
            QVERIFY2(iconRight >= 0 && textLeft < image.width(),
                     qPrintable(u"%1 %2"_s.arg(iconRight).arg(textLeft)));
            QVERIFY2(textLeft - iconRight - 1 >= 8,
                     qPrintable(u"%1 px between the icon and the text"_s.arg(textLeft - iconRight - 1)));
            dialog->dismiss();
        }
    }

    void addDialog_createsGeralWhenThereIsNoGroup_andRefusesASavedDevice() {
        PageFixture f;
        auto controller = f.registry.find<MyEquipmentsController>();
        awaitTask(controller->deleteGroup(controller->groups().at(0).id()));
        QVERIFY(controller->groups().isEmpty());

        const Device device = found(u"AA:01"_s, u"10.0.0.1"_s, u"2"_s, u"pdu-sala"_s);
        awaitTask(f.page->dialogs().showAddDiscovered(QPointer<QWidget>(f.deviceTable()), device));
        auto* dialog = findOpen<AddDiscoveredDialog>(&f.window());
        QVERIFY(dialog);
        QCOMPARE(controller->groups().size(), 1);
        QCOMPARE(controller->groups().at(0).name(), u"Geral"_s);
        QCOMPARE(dialog->groupField()->currentText(), u"Geral"_s);
        QCOMPARE(dialog->nameField()->text(), u"pdu-sala"_s);

        dialog->nameField()->setText(u"  "_s);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(controller->equipments().size(), 1);
        QCOMPARE(controller->equipments().at(0).customName(), u"pdu-sala"_s);
        QTRY_VERIFY(!dialog->isOpen());
        QCOMPARE(f.banners.last().title, u"Adicionado!"_s);

        awaitTask(f.page->dialogs().showAddDiscovered(QPointer<QWidget>(f.deviceTable()), device));
        dialog = findOpen<AddDiscoveredDialog>(&f.window());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(f.banners.last().title, u"Atenção"_s);
        QCOMPARE(f.banners.last().message, u"Este dispositivo já está cadastrado em Meus Equipamentos"_s);
        QVERIFY(dialog->isOpen());
        QCOMPARE(controller->equipments().size(), 1);
    }

    // A group made while the dialog is open (in another dialog's wake, or by an import) is on
    // offer at once, as in the other dialogs that pick a group, and the device is saved into it.
    void addDialog_groupDropDownFollowsTheGroups() {
        PageFixture f;
        auto controller = f.registry.find<MyEquipmentsController>();
        awaitTask(f.page->dialogs().showAddDiscovered(QPointer<QWidget>(f.deviceTable()),
                                                      found(u"AA:01"_s, u"10.0.0.1"_s)));
        auto* dialog = findOpen<AddDiscoveredDialog>(&f.window());
        QVERIFY(dialog);
        QCOMPARE(dialog->groupField()->count(), 1);
        QVERIFY(awaitValue(controller->addGroup(u"Sala"_s)));
        QCOMPARE(dialog->groupField()->count(), 2);
        QCOMPARE(dialog->groupField()->currentText(), u"Geral"_s);
        dialog->groupField()->setCurrentIndex(1);
        emit dialog->groupField()->activated(1);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(controller->equipments().size(), 1);
        QCOMPARE(controller->equipments().at(0).groupId().value_or(QString()),
                 controller->groups().at(1).id());
    }
};

QTEST_MAIN(MainScreenTest)
#include "main_screen_test.moc"

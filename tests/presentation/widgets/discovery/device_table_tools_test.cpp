// The found-devices card as a working tool: sorting by a column, searching, selecting and
// copying rows, and moving through them with the keyboard.

#include "presentation/app/zira_resources.h"
#include "presentation/widgets/discovery/device_table_header.h"
#include "presentation/widgets/discovery/device_table_icons.h"
#include "support/device_table_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

Device named(const QString& mac, const QString& ip, const QString& host, const QString& modelo = u"1"_s) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = modelo});
}

// Pixels of `area` drawn mostly in the accent green, over the band of either theme.
int accentPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.green() > c.red() + 60 && c.green() > c.blue() + 40 ? 1 : 0;
        }
    }
    return count;
}

QString address(int i) {
    return u"10.0."_s + QString::number(i / 250) + u'.' + QString::number(i % 250 + 1);
}

// The card with its sort requests going to the controller, as the page wires them.
struct ToolsFixture : DeviceTableFixture {
    ToolsFixture() {
        QObject::connect(card.get(), &DeviceTableCard::sortRequested, card.get(),
                         [this](DeviceSortColumn column) { controller->cycleSort(column); });
    }
    void clickHeader(int column) {
        QTest::mouseClick(header(), Qt::LeftButton, {}, header()->columnRect(column).center());
        settle();
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers,
                          geometry(row).columns[DeviceTableDelegate::PortColumn].center());
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(list(), Qt::Key(key), modifiers);
    }
    QStringList visibleMacs() const { return macsOf(controller->visibleDevices()); }
    // The keyboard comes to the rows as by the Tab key.
    void focusList() {
        card->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(card.get()));
        list()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list()->hasFocus());
    }
    int currentRow() const { return list()->currentIndex().row(); }
};

} // namespace

class DeviceTableToolsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        initZiraResources();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    // The two icons the font lacks are drawn: they must come out in their colour, in the box.
    void drawnIcons_copyAndClear_paintInTheirColour() {
        for (TableIcon icon : {TableIcon::Copy, TableIcon::Clear}) {
            const QImage image = tableIcon(icon, PageColors::kRedAccent, 24).pixmap(24, 24).toImage();
            // Antialiased edges are the colour at a lower opacity; nothing painted is another colour.
            const QColor wanted = PageColors::kRedAccent;
            int solid = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() < 96)
                        continue;
                    QVERIFY2(std::abs(pixel.red() - wanted.red()) <= 6 &&
                                 std::abs(pixel.green() - wanted.green()) <= 6 &&
                                 std::abs(pixel.blue() - wanted.blue()) <= 6,
                             qPrintable(pixel.name()));
                    ++solid;
                }
            }
            QVERIFY2(solid > 30, qPrintable(QString::number(solid)));
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        }
    }

    void header_clicksSortAscendingDescendingThenArrival_arrowShowsDirection() {
        ToolsFixture f;
        f.arrive(
            {device(u"A"_s, u"10.0.0.10"_s), device(u"B"_s, u"10.0.0.9"_s), device(u"C"_s, u"10.0.0.100"_s)});
        const QStringList arrival{u"A"_s, u"B"_s, u"C"_s};
        QVERIFY(f.header()->sortArrowRect().isEmpty());

        f.clickHeader(DeviceTableDelegate::IpColumn);
        QCOMPARE(f.shownMacs(), (QStringList{u"B"_s, u"A"_s, u"C"_s}));
        const QRect arrow = f.header()->sortArrowRect();
        QVERIFY(!arrow.isEmpty());
        QVERIFY(f.header()->columnRect(DeviceTableDelegate::IpColumn).contains(arrow));
        // The arrow is drawn in the accent, and nothing like it is drawn without a sort.
        QVERIFY(accentPixels(f.header()->grab().toImage(), arrow) > 0);

        f.clickHeader(DeviceTableDelegate::IpColumn);
        QCOMPARE(f.shownMacs(), (QStringList{u"C"_s, u"A"_s, u"B"_s}));
        f.clickHeader(DeviceTableDelegate::IpColumn);
        QCOMPARE(f.shownMacs(), arrival);
        QVERIFY(f.header()->sortArrowRect().isEmpty());
        QCOMPARE(accentPixels(f.header()->grab().toImage(), arrow), 0);

        // The menu column does not sort.
        QSignalSpy requests(f.card.get(), &DeviceTableCard::sortRequested);
        f.clickHeader(DeviceTableDelegate::MenuColumn);
        QCOMPARE(requests.size(), 0);
    }

    // Replies keep coming while the table is sorted: every row lands in its place, the rows the
    // user looks at stay where they are on screen, and the selection stays on its devices.
    void sort_burstOfReplies_rowsStaySortedViewAndSelectionHold() {
        ToolsFixture f;
        QList<Device> first;
        for (int i = 0; i < 600; ++i)
            first.append(device(u"M"_s + QString::number(i), address(i * 2)));
        f.arrive(first);
        f.controller->cycleSort(DeviceSortColumn::Ip);
        f.controller->cycleSort(DeviceSortColumn::Ip); // descending
        f.settle();
        QCOMPARE(f.shownMacs(), f.visibleMacs());

        QScrollBar* bar = f.list()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2 + 7);
        const QModelIndex top = f.list()->indexAt(QPoint(0, 0));
        const QString topMac = f.model()->deviceAt(top.row()).mac();
        const int topOffset = f.list()->visualRect(top).top();
        const int firstSelected = top.row() + 1;
        f.clickRow(firstSelected, Qt::ControlModifier);
        f.clickRow(firstSelected + 2, Qt::ControlModifier);
        const QStringList selected = macsOf(f.card->selectedDevices());
        QCOMPARE(selected.size(), 2);

        QSignalSpy resets(f.model(), &QAbstractItemModel::modelReset);
        QSignalSpy layouts(f.model(), &QAbstractItemModel::layoutChanged);
        // New devices between the old ones, old ones again with and without a new address.
        QList<Device> burst;
        for (int i = 0; i < 600; ++i) {
            burst.append(device(u"N"_s + QString::number(i), address(i * 2 + 1)));
            const QString mac = u"M"_s + QString::number(i);
            // The row at the top of the view answers again as it was; others move away.
            const bool moves = i % 2 == 0 && mac != topMac;
            if (i % 3 == 0)
                burst.append(device(mac, address(i * 2 + (moves ? 1200 : 0))));
        }
        f.arrive(burst);

        QCOMPARE(f.shownMacs(), f.visibleMacs());
        QCOMPARE(f.model()->rowCount(), 1200);
        QCOMPARE(resets.size(), 0);
        constexpr auto kPerTurn = int(StreamController<Device>::kEventsPerTurn);
        QVERIFY(layouts.size() <= (int(burst.size()) + kPerTurn - 1) / kPerTurn);
        const QModelIndex topNow = f.list()->indexAt(QPoint(0, 0));
        QCOMPARE(f.model()->deviceAt(topNow.row()).mac(), topMac);
        QCOMPARE(f.list()->visualRect(topNow).top(), topOffset);
        QCOMPARE(macsOf(f.card->selectedDevices()), selected);
    }

    // At the very top the view stays at the top, so the lowest keys come into sight as they arrive.
    void sort_viewAtTop_newFirstRowComesIntoSight() {
        ToolsFixture f;
        f.controller->cycleSort(DeviceSortColumn::Ip);
        f.arrive({device(u"B"_s, u"10.0.0.20"_s), device(u"C"_s, u"10.0.0.30"_s)});
        f.arrive({device(u"A"_s, u"10.0.0.10"_s)});
        QCOMPARE(f.list()->verticalScrollBar()->value(), 0);
        QCOMPARE(f.model()->deviceAt(f.list()->indexAt(QPoint(0, 0)).row()).mac(), u"A"_s);
    }

    void sort_replacedRow_movesOnlyWhenItsKeyChanged() {
        ToolsFixture f;
        f.arrive({named(u"A"_s, u"10.0.0.1"_s, u"alfa"_s), named(u"B"_s, u"10.0.0.2"_s, u"bravo"_s),
                  named(u"C"_s, u"10.0.0.3"_s, u"charlie"_s)});
        f.controller->cycleSort(DeviceSortColumn::Host);
        f.settle();
        QSignalSpy layouts(f.model(), &QAbstractItemModel::layoutChanged);
        QSignalSpy changes(f.model(), &QAbstractItemModel::dataChanged);

        f.arrive({named(u"B"_s, u"10.0.0.9"_s, u"bravo"_s)}); // same name, other address
        QCOMPARE(layouts.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].value<QModelIndex>().row(), 1);
        QCOMPARE(f.shownMacs(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

        f.arrive({named(u"A"_s, u"10.0.0.1"_s, u"zulu"_s)});
        QCOMPARE(layouts.size(), 1);
        QCOMPARE(f.shownMacs(), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
    }

    // Whatever mix of replies, filters, searches and sorts comes, the rows are exactly what the
    // controller says the table shows.
    void model_randomQueriesAndReplies_rowsAlwaysMatchVisibleDevices() {
        ToolsFixture f;
        QRandomGenerator random(1234);
        const QStringList hosts{u"Sala Técnica"_s, u"sala 2"_s, u"Câmara"_s,
                                u"camara fria"_s,  u"Éder"_s,   u""_s};
        const QStringList searches{u""_s,      u"sala"_s, u"CAMARA"_s, u"10.0.1"_s,
                                   u"c5:00"_s, u"zzz"_s,  u"a b"_s};
        const QStringList categories{u"Inversores"_s, u"PDUs"_s, u"Sensores e Monitoramento"_s};
        const QList<DeviceSortColumn> columns{DeviceSortColumn::Host, DeviceSortColumn::Ip,
                                              DeviceSortColumn::Port, DeviceSortColumn::Mac};
        for (int step = 0; step < 60; ++step) {
            QList<Device> replies;
            const int count = int(random.bounded(1, 40));
            for (int i = 0; i < count; ++i) {
                const int n = int(random.bounded(80));
                replies.append(
                    Device(DeviceFields{.host = hosts.at(random.bounded(int(hosts.size()))) +
                                                (random.bounded(2) ? QString::number(n) : QString()),
                                        .mac = u"02:A7:C5:00:"_s + QString::number(n / 16, 16) +
                                               QString::number(n % 16, 16) + u":01"_s,
                                        .ip = u"10.0."_s + QString::number(random.bounded(3)) + u'.' +
                                              QString::number(random.bounded(20)),
                                        .modelo = QString::number(random.bounded(1, 69)),
                                        .porta = QString::number(random.bounded(78, 83))}));
            }
            f.arrive(replies);
            switch (random.bounded(4)) {
            case 0:
                f.controller->setSearchText(searches.at(random.bounded(int(searches.size()))));
                break;
            case 1:
                f.controller->toggleCategory(categories.at(random.bounded(int(categories.size()))));
                break;
            case 2:
                f.controller->cycleSort(columns.at(random.bounded(int(columns.size()))));
                break;
            default:
                break;
            }
            f.settle();
            QCOMPARE(f.shownMacs(), f.visibleMacs());
        }
    }

    void search_combinedWithCategories_andEmptyStateTexts() {
        ToolsFixture f;
        const QString inverter = modelOf(u"Inversores"_s);
        const QString pdu = modelOf(u"PDUs"_s);
        f.arrive({named(u"A"_s, u"10.0.0.1"_s, u"Sala Elétrica"_s, inverter),
                  named(u"B"_s, u"10.0.0.2"_s, u"sala de TI"_s, pdu),
                  named(u"C"_s, u"10.0.0.3"_s, u"Telhado"_s, inverter)});

        f.controller->setSearchText(u"sala"_s);
        f.settle();
        QCOMPARE(f.shownMacs(), (QStringList{u"A"_s, u"B"_s}));
        f.controller->toggleCategory(u"Inversores"_s);
        f.settle();
        QCOMPARE(f.shownMacs(), QStringList{u"A"_s});

        // The search hides what the filter lets through.
        f.controller->setSearchText(u"eletrica ti"_s);
        f.settle();
        QVERIFY(f.card->isShowingEmptyState());
        QCOMPARE(f.emptyTitle(), u"Nenhum dispositivo corresponde à busca"_s);
        // The hint to scan would be wrong here: the devices are found, the search hides them.
        QVERIFY(!f.card->findChild<QLabel*>(u"emptyHint"_s)->isVisible());

        // The filter lets nothing through, and the search matches nothing either: both are named.
        f.controller->toggleCategory(u"Inversores"_s);
        f.controller->toggleCategory(u"Fontes de Alimentação"_s);
        f.settle();
        QCOMPARE(f.emptyTitle(), u"Nenhum dispositivo corresponde à busca nem às categorias selecionadas"_s);
        QVERIFY(!f.card->findChild<QLabel*>(u"emptyHint"_s)->isVisible());

        // Nothing found at all: the words of an empty network.
        f.controller->clearDevices();
        f.controller->setSearchText(u"sala"_s);
        f.settle();
        QCOMPARE(f.emptyTitle(), u"Nenhum dispositivo encontrado na rede local"_s);

        // A device that the search hides arrives later: the words change to the search's.
        f.arrive({named(u"D"_s, u"10.0.0.4"_s, u"Telhado"_s)});
        QTRY_COMPARE(f.emptyTitle(), u"Nenhum dispositivo corresponde à busca"_s);
        f.controller->setSearchText(QString());
        f.settle();
        QVERIFY(!f.card->isShowingEmptyState());
        QCOMPARE(f.shownMacs(), QStringList{u"D"_s});
    }

    void rowsText_visibleColumnsTabSeparated_breaksInsideTextsFlattened() {
        const QList<Device> devices{
            Device(DeviceFields{u"Sala\tTI\r\nrack"_s, u"02:A7:C5:00:00:01"_s, u"10.0.0.1"_s, u"2"_s,
                                u"8080"_s, u"FW 1"_s, u"---"_s}),
            Device(DeviceFields{u""_s, u"02:A7:C5:00:00:02"_s, u"10.0.0.2"_s, u"2"_s, u"80"_s, u"---"_s,
                                u"HW 2"_s}),
        };
        QCOMPARE(DeviceTableCard::rowsText(devices),
                 u"Sala TI  rack\t02:A7:C5:00:00:01\t10.0.0.1\t8080\tFW 1\t---\n"
                 "Sem Nome\t02:A7:C5:00:00:02\t10.0.0.2\t80\t---\tHW 2"_s);
    }

    void rowMenu_copyEntries_putAddressMacAndRowOnClipboard_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("Copiar IP") << u"copy-ip"_s << u"10.0.0.6"_s;
        QTest::newRow("Copiar MAC") << u"copy-mac"_s << u"02:A7:C5:00:00:0B"_s;
        QTest::newRow("Copiar linha")
            << u"copy-row"_s << u"bravo\t02:A7:C5:00:00:0B\t10.0.0.6\t80\t---\t---"_s;
    }

    void rowMenu_copyEntries_putAddressMacAndRowOnClipboard() {
        QFETCH(QString, value);
        QFETCH(QString, clipboard);
        ToolsFixture f;
        f.arrive({named(u"02:A7:C5:00:00:0A"_s, u"10.0.0.5"_s, u"alfa"_s),
                  named(u"02:A7:C5:00:00:0B"_s, u"10.0.0.6"_s, u"bravo"_s)});
        QGuiApplication::clipboard()->clear();
        QMenu* menu = f.card->openRowMenu(1);
        QVERIFY(menu);
        QStringList labels;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            labels.append(action->isSeparator() ? u"|"_s : action->text());
            if (action->data().toString() == value)
                chosen = action;
        }
        QCOMPARE(labels, (QStringList{u"Informações"_s, u"Adicionar Dispositivo"_s, u"|"_s, u"Copiar IP"_s,
                                      u"Copiar MAC"_s, u"Copiar linha"_s}));
        QVERIFY(chosen);
        chosen->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    // Ctrl and Shift clicks select without opening anything; Ctrl+C copies the selected rows top
    // to bottom; a plain click still opens the page and makes its row the only one selected.
    void selection_modifierClicksSelect_plainClickStillOpensPage_copyInRowOrder() {
        ToolsFixture f;
        QList<Device> devices;
        for (int i = 0; i < 6; ++i)
            devices.append(named(u"M"_s + QString::number(i), u"10.0.0."_s + QString::number(i + 1),
                                 u"host-"_s + QString::number(i)));
        f.arrive(devices);
        QSignalSpy opened(f.card.get(), &DeviceTableCard::openWebPageRequested);

        f.clickRow(4, Qt::ControlModifier);
        f.clickRow(1, Qt::ControlModifier);
        QCOMPARE(macsOf(f.card->selectedDevices()), (QStringList{u"M1"_s, u"M4"_s}));
        // From the last Ctrl click to the Shift click, instead of what was selected.
        f.clickRow(3, Qt::ShiftModifier);
        QCOMPARE(macsOf(f.card->selectedDevices()), (QStringList{u"M1"_s, u"M2"_s, u"M3"_s}));
        QCOMPARE(opened.size(), 0);

        f.focusList();
        f.key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 u"host-1\tM1\t10.0.0.2\t80\t---\t---\nhost-2\tM2\t10.0.0.3\t80\t---\t---\n"
                 "host-3\tM3\t10.0.0.4\t80\t---\t---"_s);
        f.clickRow(2, Qt::ControlModifier); // again: off
        QCOMPARE(macsOf(f.card->selectedDevices()), (QStringList{u"M1"_s, u"M3"_s}));

        f.clickRow(5);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toString(), u"http://10.0.0.6:80"_s);
        QCOMPARE(macsOf(f.card->selectedDevices()), QStringList{u"M5"_s});
        // On from there: the plain click is where the next Shift click starts.
        f.clickRow(3, Qt::ShiftModifier);
        QCOMPARE(macsOf(f.card->selectedDevices()), (QStringList{u"M3"_s, u"M4"_s, u"M5"_s}));
        f.key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f.card->selectedDevices().size(), 6);
        f.key(Qt::Key_Escape);
        QCOMPARE(f.card->selectedDevices().size(), 0);
        QCOMPARE(opened.size(), 1);
    }

    void keyboard_arrowsEnterAndMenuKey() {
        ToolsFixture f;
        f.arrive({named(u"A"_s, u"10.0.0.1"_s, u"alfa"_s), named(u"B"_s, u"10.0.0.2"_s, u"bravo"_s),
                  named(u"C"_s, u"10.0.0.3"_s, u"charlie"_s)});
        QSignalSpy info(f.card.get(), &DeviceTableCard::deviceInfoRequested);
        QSignalSpy opened(f.card.get(), &DeviceTableCard::openWebPageRequested);
        f.focusList();
        QCOMPARE(f.currentRow(), 0);

        f.key(Qt::Key_Down);
        f.key(Qt::Key_Down);
        QCOMPARE(f.currentRow(), 2);
        f.key(Qt::Key_Up);
        QCOMPARE(f.currentRow(), 1);
        f.key(Qt::Key_Return);
        QCOMPARE(info.size(), 1);
        QCOMPARE(info[0][0].value<Device>().mac(), u"B"_s);
        QCOMPARE(opened.size(), 0);

        f.key(Qt::Key_Menu);
        QMenu* menu = f.card->rowMenu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        menu->actions().at(0)->trigger(); // "Informações" of the current row
        QCOMPARE(info.size(), 2);
        QCOMPARE(info[1][0].value<Device>().mac(), u"B"_s);
        menu->close();
    }

    void focusRing_keyboardShowsItInEachTheme_clickHidesIt_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }

    void focusRing_keyboardShowsItInEachTheme_clickHidesIt() {
        QFETCH(bool, dark);
        const PagePalette palette = PagePalette::forTheme(dark);
        ToolsFixture f;
        f.card->setPagePalette(palette);
        f.arrive({named(u"A"_s, u"10.0.0.1"_s, u"alfa"_s), named(u"B"_s, u"10.0.0.2"_s, u"bravo"_s)});
        f.focusList();
        f.key(Qt::Key_Down);
        // The ring runs along the top of the current row, just inside it.
        const auto onRing = [&f](int row) {
            return QPoint(f.rowRect(row).center().x(), f.rowRect(row).top() + 2);
        };
        QCOMPARE(f.viewport()->grab().toImage().pixelColor(onRing(1)).rgb(), palette.accent.rgb());

        f.clickRow(0);
        const QImage afterClick = f.viewport()->grab().toImage();
        for (int row : {0, 1})
            QVERIFY(afterClick.pixelColor(onRing(row)).rgb() != palette.accent.rgb());
    }
};

QTEST_MAIN(DeviceTableToolsTest)
#include "device_table_tools_test.moc"

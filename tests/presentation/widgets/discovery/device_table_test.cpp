/*
 * Checks the device table through its card, model, list view and row painting, with devices fed in
 * by a local fixture. A typical test makes the fixture, hands it devices with arrive or drives the
 * controller directly, lets pending work finish with settle, then reads back texts, row order,
 * signals or recorded paint calls. Signal spies are attached after the setup steps whose signals
 * should not count. Because each fixture lives inside one test function, filters and devices from
 * one test do not reach the next.
 */
#include "build_settings.h"
#include "presentation/app/zira_resources.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/discovery/device_table_header.h"
#include "presentation/widgets/discovery/device_table_icons.h"
#include "support/await.h"
#include "support/device_table_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Fixture = DeviceTableFixture;

// The painting tests take their expected colours from the dark theme without setting a palette, so
// they rely on the fixture starting in that theme.
const PagePalette kDark = PagePalette::forTheme(true);

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data fills the table for the
// slot of the same name without the suffix, which then runs once per row and reads its values with
// QFETCH, so column names and types must match in both.
class DeviceTableTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test function, so the resources are ready for
    // the icon lookups and the fixtures that follow.
    void initTestCase() { initZiraResources(); }

    // The icons are drawn as text from a font, so a name the font lacks would not fail at compile
    // time. An icon added to the table has to be added to this list by hand to be covered; a
    // failure prints the missing name.
    void icons_everyTableIcon_isInTheIconFont() {
        for (auto icon : {TableIcon::Error, TableIcon::ShieldQuestion, TableIcon::MoreVertical,
                          TableIcon::WifiSearch, TableIcon::Info, TableIcon::DomainAdd, TableIcon::Search,
                          TableIcon::Export, TableIcon::ShowSaved})
            QVERIFY2(hasMaterialIcon(tableIconName(icon)), qPrintable(tableIconName(icon)));
    }

    // Tells the glyph apart by symmetry instead of comparing it with a stored picture: the icon is
    // drawn, flipped left to right, and the pixels that no longer match are counted.
    void conflictIcon_isAShieldWithAQuestionMark() {
        // The shield is the same in a mirror, and so is an exclamation mark in it; a question
        // mark is not.
        constexpr int kSide = 48;
        // A new QImage holds undefined pixels. Filling it with transparent first makes alpha alone
        // tell ink from background in the counts below.
        QImage icon(kSide, kSide, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        paintTableIcon(painter, TableIcon::ShieldQuestion, QRectF(0, 0, kSide, kSide), Qt::black);
        // Painting is ended before the image is copied and read, so that no painter is still
        // active on it.
        painter.end();
        const QImage mirrored = icon.mirrored(true, false);
        int ink = 0;
        int differing = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Half opacity is the cut-off, so faint antialiased edge pixels do not count as
                // ink.
                ink += qAlpha(icon.pixel(x, y)) > 128 ? 1 : 0;
                // Each mismatch is counted twice, once at x and once at 47 - x. The limit of 30
                // below therefore asks for at least 16 mismatched pairs, more than stray edge
                // pixels should give.
                differing += std::abs(qAlpha(icon.pixel(x, y)) - qAlpha(mirrored.pixel(x, y))) > 128 ? 1 : 0;
            }
        }
        // A quarter of the square is 48 * 48 / 4 = 576 pixels, which a filled shield exceeds and a
        // blank or thinly outlined drawing does not.
        QVERIFY(ink > kSide * kSide / 4);
        QVERIFY2(differing > 30, qPrintable(QString::number(differing)));
    }

    // A fixture nobody has touched is the whole setup: no scan was started and no device has
    // arrived.
    void card_beforeAnyScan_showsLocalNetworkTextAndHint() {
        Fixture f;
        QVERIFY(f.card->isShowingEmptyState());
        QVERIFY(!f.list()->isVisible());
        QCOMPARE(f.emptyTitle(), u"Nenhum dispositivo encontrado na rede local"_s);
        QCOMPARE(f.emptyHint(), u"Clique em \"Procurar Dispositivos\" para iniciar a varredura."_s);
    }

    void card_scanRunningWithNothingFound_showsHeaderOverEmptyList_thenEmptyStatePointingToTheDiagnosis() {
        Fixture f;
        // The task is held, not awaited yet, so the card can be examined while the scan is still
        // running.
        auto scan = f.controller->startDiscovery();
        QVERIFY(!f.card->isShowingEmptyState());
        QVERIFY(f.header()->isVisible());
        QVERIFY(f.list()->isVisible());
        QCOMPARE(f.model()->rowCount(), 0);

        // Awaiting the task takes it over and runs the scan to its end; only after that may the
        // empty state replace the header and list.
        awaitTask(std::move(scan));
        QVERIFY(f.card->isShowingEmptyState());
        // Scanning again as things stand would find nothing either: the hint points to what the
        // scan tried instead.
        QCOMPARE(f.emptyTitle(), u"Nenhum dispositivo encontrado na rede local"_s);
        // The title is the same before and after a scan, so the hint is what shows that the card
        // remembers a finished scan without replies.
        QCOMPARE(
            f.emptyHint(),
            u"A busca terminou sem respostas. Veja \"Diagnóstico da busca\" para saber o que foi tentado."_s);
        QVERIFY(f.part<QLabel>("emptyHint")->isVisible());

        // A reply that comes late answered it after all; once the table is cleared, the hint to
        // scan is back.
        f.arrive({device(u"A"_s, u"10.0.0.1"_s)});
        // Clearing after a late reply must also drop the memory of the fruitless scan. Without the
        // device arriving in between, this step would not show which of the two hints wins.
        f.controller->clearDevices();
        f.settle();
        QVERIFY(f.card->isShowingEmptyState());
        QCOMPARE(f.emptyHint(), u"Clique em \"Procurar Dispositivos\" para iniciar a varredura."_s);
    }

    // A screen reader reads a row's host name as its name and every other column, with its title
    // and the warnings its tags show, as its description.
    void rows_screenReader_readsEveryColumn() {
        Fixture f;
        const Device unconfigured(DeviceFields{.host = u"Portaria"_s,
                                               .mac = u"00:00:00:00:00:00"_s,
                                               .ip = u"10.0.0.7"_s,
                                               .modelo = u"1"_s,
                                               .porta = u"8080"_s,
                                               .ziraOs = u"FW 3.4.1"_s,
                                               .hardware = u"HW 2.1"_s});
        const Device twin(
            DeviceFields{.host = u"Telhado"_s, .mac = u"AA:BB:CC:DD:EE:01"_s, .ip = u"10.0.0.7"_s});
        f.arrive({unconfigured, twin});
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list());
        // The table interface is checked before use because an accessible object may have none,
        // and the cell lookups below would then go through a null pointer.
        QVERIFY(list && list->tableInterface());
        QAccessibleInterface* first = list->tableInterface()->cellAt(0, 0);
        QVERIFY(first);
        QCOMPARE(first->text(QAccessible::Name), u"Portaria"_s);
        QCOMPARE(first->text(QAccessible::Description),
                 u"Modelo: %1; Endereço MAC: 00:00:00:00:00:00 (MAC zerado); Endereço IP: 10.0.0.7 (IP "
                 u"duplicado); "
                 "Porta: 8080; Zira OS: FW 3.4.1; Hardware: HW 2.1"_s.arg(unconfigured.nomeModelo()));
        QAccessibleInterface* second = list->tableInterface()->cellAt(1, 0);
        QVERIFY(second);
        QCOMPARE(second->text(QAccessible::Name), u"Telhado"_s);
        // The semicolon directly after the address matters: a warning in parentheses would stand
        // between them, so this also proves that an ordinary MAC is read without one.
        QVERIFY(second->text(QAccessible::Description).contains(u"Endereço MAC: AA:BB:CC:DD:EE:01; "_s));
    }

    void card_filterMatchesNothing_showsCategoriesText_clearingFilterShowsRows() {
        Fixture f;
        f.arrive({device(u"A"_s, u"10.0.0.1"_s, modelOf(u"Inversores"_s))});
        QVERIFY(!f.card->isShowingEmptyState());

        // With only PDUs selected, the one device, an inverter, is filtered out. The table is then
        // empty although the controller still holds a device, which is the case the separate title
        // is for.
        f.controller->toggleCategory(u"PDUs"_s);
        f.settle();
        QVERIFY(f.card->isShowingEmptyState());
        QCOMPARE(f.emptyTitle(), u"Nenhum dispositivo encontrado para as categorias selecionadas"_s);
        // Scanning again would not help: the device is found, and the button clears the filter.
        QVERIFY(!f.part<QLabel>("emptyHint")->isVisible());
        QVERIFY(f.part<QPushButton>("emptyClearButton")->isVisible());
        QCOMPARE(f.part<QPushButton>("emptyClearButton")->text(), u"Limpar Filtros"_s);

        f.controller->clearCategoryFilter();
        f.settle();
        QVERIFY(!f.card->isShowingEmptyState());
        QCOMPARE(f.shownMacs(), QStringList{u"A"_s});
    }

    // Each row gives a device and what its painted row must show: the text in the host column,
    // whether the MAC carries a warning tag, and how many version pills appear, from 0 to 2.
    void paintRow_data() {
        QTest::addColumn<Device>("shown");
        QTest::addColumn<QString>("hostLine");
        QTest::addColumn<bool>("macTag");
        QTest::addColumn<int>("pills");

        // Lower case and dashes make the text differ from the constant while the address stays the
        // same, so the match must ignore both. The loop joins pairs of characters: "a1b2c3"
        // becomes "a1-b2-c3", with no dash before the first pair.
        const QString factory = QString::fromLatin1(ZIRA_FACTORY_DEFAULT_MAC).toLower();
        QString factoryDashed;
        for (qsizetype i = 0; i < factory.size(); i += 2)
            factoryDashed += (i ? u"-"_s : QString()) + factory.mid(i, 2);

        // Address and model are the same for each device made here, so the rows differ only in the
        // fields under test.
        auto make = [](QString host, QString mac, QString ziraOs, QString hardware) {
            return Device(DeviceFields{.host = std::move(host),
                                       .mac = std::move(mac),
                                       .ip = u"10.0.0.5"_s,
                                       .modelo = u"12"_s,
                                       .ziraOs = std::move(ziraOs),
                                       .hardware = std::move(hardware)});
        };
        QTest::newRow("named, configured MAC, both versions")
            << make(u"bancada-1"_s, u"02:A7:C5:12:34:56"_s, u"FW 3.4.1"_s, u"HW 2.1"_s) << u"bancada-1"_s
            << false << 2;
        QTest::newRow("no host name") << make(QString(), u"02:A7:C5:12:34:56"_s, u"FW 3.4.1"_s, u"HW 2.1"_s)
                                      << u"Sem Nome"_s << false << 2;
        QTest::newRow("all-zero MAC")
            << make(u"x"_s, u"00:00:00:00:00:00"_s, u"FW 3.4.1"_s, u"HW 2.1"_s) << u"x"_s << true << 2;
        QTest::newRow("factory MAC, lower case with dashes")
            << make(u"x"_s, factoryDashed, u"FW 3.4.1"_s, u"HW 2.1"_s) << u"x"_s << true << 2;
        // Three dashes are the text of a missing version. It is still drawn, but without a pill,
        // so two of them give a count of 0.
        QTest::newRow("no versions") << make(u"x"_s, u"02:A7:C5:12:34:56"_s, u"---"_s, u"---"_s) << u"x"_s
                                     << false << 0;
        // One version present and one missing shows that each pill is decided separately.
        QTest::newRow("firmware only")
            << make(u"x"_s, u"02:A7:C5:12:34:56"_s, u"FW 1.0"_s, u"---"_s) << u"x"_s << false << 1;
    }

    void paintRow() {
        QFETCH(Device, shown);
        QFETCH(QString, hostLine);
        QFETCH(bool, macTag);
        QFETCH(int, pills);
        Fixture f;
        f.arrive({shown});
        // The row is painted into a record of texts and fills, which can be searched by content
        // and colour without comparing pixels.
        const PaintRecord painted = f.paintRow(0);

        // Each lookup is verified before its result is used, since a text that was not painted
        // gives nothing to read. The failure message then describes what was painted instead.
        const auto host = painted.text(hostLine);
        QVERIFY2(host, qPrintable(painted.describe()));
        QCOMPARE(host->color, kDark.text);
        QCOMPARE(host->font.pixelSize(), 13);
        QCOMPARE(host->font.weight(), QFont::DemiBold);
        const auto model = painted.text(shown.nomeModelo());
        QVERIFY2(model, qPrintable(painted.describe()));
        QCOMPARE(model->color, kDark.subtext);

        const auto mac = painted.text(shown.mac());
        QVERIFY2(mac, qPrintable(painted.describe()));
        // Monospaced as drawn: every character a MAC address can hold takes the same width, so
        // the addresses of all rows line up, whatever the font calls itself.
        const QFontMetricsF macMetrics(mac->font);
        // The digit 0 serves as the reference width. The sample also holds i and W, usually the
        // narrowest and widest letters of a proportional font, so such a font is caught even if
        // its digits are equally wide.
        const qreal advance = macMetrics.horizontalAdvance(u'0');
        // Without this check a font reporting zero width for each character would pass the
        // comparison below, since equal zeros match.
        QVERIFY(advance > 0);
        for (const QChar c : u"0123456789ABCDEFabcdef:-iW"_s)
            QVERIFY2(qFuzzyCompare(macMetrics.horizontalAdvance(c), advance),
                     qPrintable(u"'%1' is %2 px wide, '0' %3 px"_s.arg(c)
                                    .arg(macMetrics.horizontalAdvance(c))
                                    .arg(advance)));
        const QColor red = PageColors::kRedAccent;
        // The tag is checked in all its parts: red bold address, red error icon and a red fill at
        // 15 percent. Without the tag, the icon is looked up with no colour given, so one in
        // another colour fails too.
        if (macTag) {
            QCOMPARE(mac->color, red);
            QCOMPARE(mac->font.weight(), QFont::Bold);
            QVERIFY(painted.text(materialIconText(tableIconName(TableIcon::Error)), red));
            QVERIFY(painted.hasFill(PageColors::withOpacity(red, 0.15)));
        } else {
            QCOMPARE(mac->color, kDark.subtext);
            QVERIFY(!painted.text(materialIconText(tableIconName(TableIcon::Error))));
        }

        // A missing version is plain subtext; a present one is a pill in the accent.
        QCOMPARE(painted.fillCount(PageColors::withOpacity(kDark.accent, 0.12)), pills);
        for (const QString& version : {shown.ziraOs(), shown.hardware()}) {
            const auto text = painted.text(version);
            QVERIFY2(text, qPrintable(painted.describe()));
            QCOMPARE(text->color, version == u"---"_s ? kDark.subtext : kDark.accent);
        }
    }

    // Conflicts must be judged over all devices found, not over the rows the filter leaves, or a
    // shared address would look unique once its partner is hidden.
    void paintRow_addressSharedWithDeviceTheFilterHides_bothCarryTheConflictTag() {
        Fixture f;
        f.arrive({device(u"A"_s, u"10.0.0.5"_s, modelOf(u"Inversores"_s)),
                  device(u"B"_s, u"10.0.0.5"_s, modelOf(u"PDUs"_s)),
                  device(u"C"_s, u"10.0.0.6"_s, modelOf(u"Inversores"_s))});
        const QColor orange = PageColors::kOrangeAccent;
        for (int row : {0, 1}) {
            const PaintRecord painted = f.paintRow(row);
            QCOMPARE(painted.text(u"10.0.0.5"_s).value().color, orange);
            QVERIFY(painted.text(materialIconText(tableIconName(TableIcon::ShieldQuestion)), orange));
        }

        f.controller->toggleCategory(u"Inversores"_s);
        f.settle();
        QCOMPARE(f.shownMacs(), (QStringList{u"A"_s, u"C"_s}));
        const PaintRecord shared = f.paintRow(0);
        QCOMPARE(shared.text(u"10.0.0.5"_s).value().color, orange);
        QVERIFY(shared.hasFill(PageColors::withOpacity(orange, 0.15)));
        // C is the counterexample: its address is its own, so it keeps the accent colour and has
        // no shield.
        const PaintRecord alone = f.paintRow(1);
        QCOMPARE(alone.text(u"10.0.0.6"_s).value().color, kDark.accent);
        QVERIFY(!alone.text(materialIconText(tableIconName(TableIcon::ShieldQuestion))));
    }

    // A device that arrives on an address already shown must repaint the earlier row too, and
    // one that moves away must clear it again.
    void model_conflictStartsOrEndsForShownRow_rowRepainted() {
        Fixture f;
        f.arrive({device(u"A"_s, u"10.0.0.5"_s), device(u"C"_s, u"10.0.0.9"_s)});
        // Attached after the first arrival, so only changes caused by the later ones are recorded.
        QSignalSpy changed(f.model(), &QAbstractItemModel::dataChanged);
        // One dataChanged signal covers a range of rows, from the index in its first argument to
        // the one in its second. A signal for rows 0 to 2 therefore counts as covering row 1. The
        // spy is captured by reference, so clearing it also resets this check.
        auto coversRow = [&](int row) {
            return std::any_of(changed.cbegin(), changed.cend(), [row](const QList<QVariant>& signal) {
                return signal[0].value<QModelIndex>().row() <= row &&
                       row <= signal[1].value<QModelIndex>().row();
            });
        };

        // B is appended as row 2, so its own insertion says nothing about row 0; a signal covering
        // A can only come from the conflict that has begun.
        f.arrive({device(u"B"_s, u"10.0.0.5"_s)});
        QVERIFY(f.model()->hasIpConflict(0));
        QVERIFY(coversRow(0));

        changed.clear();
        // The same MAC with another address replaces B in place, which leaves A alone on 10.0.0.5.
        f.arrive({device(u"B"_s, u"10.0.0.7"_s)});
        QVERIFY(!f.model()->hasIpConflict(0));
        QVERIFY(coversRow(0));

        changed.clear();
        f.arrive({device(u"D"_s, u"10.0.0.8"_s)}); // no conflict begins or ends
        QVERIFY(!coversRow(0));
    }

    // A reset would make the view drop its selection and current row, so growth and replacement
    // must arrive as exact insertions and changes.
    void model_appendsAndReplaces_followedWithoutReset() {
        Fixture f;
        auto* model = f.model();
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        // The arguments of rowsInserted are the parent, the first row and the last row, hence the
        // indexes 1 and 2.
        auto range = [](const QList<QVariant>& signal, int first, int last) {
            return signal[1].toInt() == first && signal[2].toInt() == last;
        };

        f.arrive({device(u"A"_s, u"10.0.0.1"_s), device(u"B"_s, u"10.0.0.2"_s)});
        QCOMPARE(inserts.size(), 1);
        QVERIFY(range(inserts[0], 0, 1));

        // A known MAC updates its row and keeps its place: no insertion is added, and the one
        // change covers row 0 alone.
        f.arrive({device(u"A"_s, u"10.0.0.3"_s)});
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].value<QModelIndex>().row(), 0);
        QCOMPARE(changes[0][1].value<QModelIndex>().row(), 0);
        QCOMPARE(model->deviceAt(0).ip(), u"10.0.0.3"_s);

        // A new device and a repeated one in the same turn.
        changes.clear();
        // The two kinds must be told apart within one batch: C becomes an insertion at row 2,
        // while B changes row 1 and is not moved behind C.
        f.arrive({device(u"C"_s, u"10.0.0.4"_s), device(u"B"_s, u"10.0.0.5"_s)});
        QCOMPARE(inserts.size(), 2);
        QVERIFY(range(inserts[1], 2, 2));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].value<QModelIndex>().row(), 1);
        QCOMPARE(f.shownMacs(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(resets.size(), 0);
    }

    // Without a filter the rows are read from the controller's list itself, so the view must not
    // be left believing in rows that a clearing has already taken away.
    void model_listClearedWithoutFilter_viewToldBeforeTheTurnEnds() {
        Fixture f;
        f.arrive({device(u"A"_s, u"10.0.0.1"_s), device(u"B"_s, u"10.0.0.1"_s)});
        QSignalSpy resets(f.model(), &QAbstractItemModel::modelReset);
        f.controller->clearDevices();
        // There is deliberately no settle between the clearing and this check: a reset delivered
        // later would leave a moment in which the view could ask for rows that are gone.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(f.model()->rowCount(), 0);
        QVERIFY(f.card->isShowingEmptyState());

        f.arrive({device(u"C"_s, u"10.0.0.1"_s)});
        QCOMPARE(f.shownMacs(), QStringList{u"C"_s});
        // C reuses the address A and B shared. Conflict counts surviving the clearing would mark
        // it as a duplicate although it is the only device.
        QVERIFY(!f.model()->hasIpConflict(0));
    }

    // The repository hands a burst on in slices of StreamController::kEventsPerTurn replies per
    // turn; whatever one turn brings must reach the view as one insertion.
    void model_burstOfOneThousand_oneInsertionPerTurn() {
        Fixture f;
        QSignalSpy resets(f.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(f.model(), &QAbstractItemModel::rowsInserted);
        constexpr int kBurst = 1000;
        QList<Device> burst;
        // MACs and addresses are all distinct, so no replacement or conflict disturbs the counts.
        // The address splits the number by 200 to keep its last part in range: device 457 gets
        // 10.1.2.57.
        for (int i = 0; i < kBurst; ++i)
            burst.append(device(u"M"_s + QString::number(i),
                                u"10.1."_s + QString::number(i / 200) + u'.' + QString::number(i % 200)));
        f.arrive(burst);

        constexpr auto kPerTurn = int(StreamController<Device>::kEventsPerTurn);
        // This is division rounded up, because a last, partly filled turn still makes an
        // insertion. With 300 replies per turn it would be 1299 / 300 = 4.
        QCOMPARE(inserts.size(), (kBurst + kPerTurn - 1) / kPerTurn);
        // Each insertion must begin where the one before ended, so together they cover rows 0 to
        // 999 without gap or overlap.
        int next = 0;
        for (const auto& signal : inserts) {
            QCOMPARE(signal[1].toInt(), next);
            next = signal[2].toInt() + 1;
        }
        QCOMPARE(next, kBurst);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(f.model()->rowCount(), kBurst);
    }

    void model_filterActive_rowsAlwaysMatchFilteredDevices() {
        Fixture f;
        const QString inverter = modelOf(u"Inversores"_s);
        const QString pdu = modelOf(u"PDUs"_s);
        // The controller's filtered list is the reference, compared by MAC and in order after each
        // step, so a row that is missing, left over or misplaced shows up.
        auto check = [&] {
            f.settle();
            QCOMPARE(f.shownMacs(), macsOf(f.controller->filteredDevices()));
        };
        f.controller->toggleCategory(u"Inversores"_s);
        f.arrive({device(u"A"_s, u"10.0.0.1"_s, inverter), device(u"B"_s, u"10.0.0.2"_s, pdu)});
        check();
        f.arrive({device(u"C"_s, u"10.0.0.3"_s, inverter), device(u"D"_s, u"10.0.0.4"_s, u"39"_s)});
        check();
        // The replacements change category: A must leave the table and B must enter it. B goes
        // before C, as the expected list shows, because rows follow the order in which devices
        // first arrived, not the order in which they began to match.
        f.arrive({device(u"A"_s, u"10.0.0.1"_s, pdu), device(u"B"_s, u"10.0.0.2"_s, inverter)}); // swap sides
        check();
        QCOMPARE(f.shownMacs(), (QStringList{u"B"_s, u"C"_s}));
        f.controller->toggleCategory(u"PDUs"_s);
        check();
        f.controller->clearDevices();
        check();
        QVERIFY(f.card->isShowingEmptyState());
    }

    void click_onRowOutsideTheDots_requestsDeviceWebPage() {
        Fixture f;
        f.arrive(
            {Device(DeviceFields{.host = u"h"_s, .mac = u"A"_s, .ip = u"10.0.0.5"_s, .porta = u"8080"_s}),
             device(u"B"_s, u"10.0.0.6"_s)});
        QSignalSpy opened(f.card.get(), &DeviceTableCard::openWebPageRequested);
        // The rectangles are in viewport coordinates, which is what the simulated mouse events
        // need. Two different columns are clicked to show that the row as a whole reacts.
        const auto row = f.geometry(0);
        QTest::mouseClick(f.viewport(), Qt::LeftButton, {},
                          row.columns[DeviceTableDelegate::HostColumn].center());
        QTest::mouseClick(f.viewport(), Qt::LeftButton, {},
                          row.columns[DeviceTableDelegate::PortColumn].center());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0][0].toString(), u"http://10.0.0.5:8080"_s);
        QCOMPARE(opened[1][0].toString(), u"http://10.0.0.5:8080"_s);
        QVERIFY(!f.card->rowMenu());

        // Pressed on one row and let go on the other: not a click.
        QTest::mousePress(f.viewport(), Qt::LeftButton, {}, row.columns[0].center());
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, {}, f.geometry(1).columns[0].center());
        QCOMPARE(opened.size(), 2);
    }

    // The menu is opened on the second row, so an entry that acted on the first row would report A
    // and fail.
    void click_onDots_opensRowMenuAndNoWebPage() {
        Fixture f;
        f.arrive({device(u"A"_s, u"10.0.0.5"_s), device(u"B"_s, u"10.0.0.6"_s)});
        QSignalSpy opened(f.card.get(), &DeviceTableCard::openWebPageRequested);
        QSignalSpy info(f.card.get(), &DeviceTableCard::deviceInfoRequested);
        QSignalSpy add(f.card.get(), &DeviceTableCard::addDeviceRequested);

        QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.card->menuButtonRect(1).center());
        QMenu* menu = f.card->rowMenu();
        QVERIFY(menu);
        // The menu is waited for, as it need not be on screen the moment the click returns.
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(opened.size(), 0);

        // The two entries of the device, then the copy entries after a divider.
        const auto actions = menu->actions();
        QCOMPARE(actions.size(), 6);
        QVERIFY(actions[2]->isSeparator());
        QCOMPARE(actions[0]->text(), u"Informações"_s);
        QCOMPARE(actions[0]->data().toString(), u"info"_s);
        QCOMPARE(actions[1]->text(), u"Adicionar Dispositivo"_s);
        QCOMPARE(actions[1]->data().toString(), u"add"_s);
        // The divider has a height of its own and is left out; each real entry must be 48 pixels
        // high.
        for (QAction* action : actions) {
            if (!action->isSeparator())
                QCOMPARE(menu->actionGeometry(action).height(), 48);
        }

        // Triggering the action directly, not by clicking it, leaves the menu open, so both
        // entries can be tried from one opening.
        actions[0]->trigger();
        QCOMPARE(info.size(), 1);
        QCOMPARE(info[0][0].value<Device>().mac(), u"B"_s);
        actions[1]->trigger();
        QCOMPARE(add.size(), 1);
        QCOMPARE(add[0][0].value<Device>().mac(), u"B"_s);
        QCOMPARE(opened.size(), 0);
    }

    void toolTip_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("MAC tag") << u"mac"_s
                                 << u"Atenção: Endereço MAC com sufixo zerado ou desconfigurado!"_s;
        QTest::newRow("address tag") << u"ip"_s
                                     << u"Atenção: IP duplicado detectado para múltiplos dispositivos!"_s;
        QTest::newRow("menu dots") << u"menu"_s << u"Mais Ações"_s;
        // An empty expected text means that no tooltip may appear at all.
        QTest::newRow("port cell") << u"port"_s << QString();
    }

    void toolTip() {
        QFETCH(QString, target);
        QFETCH(QString, expected);
        Fixture f;
        // The first device has an all-zero MAC and shares its address with the second, so row 0
        // carries both tags.
        f.arrive({device(u"00:00:00:00:00:00"_s, u"10.0.0.5"_s), device(u"B"_s, u"10.0.0.5"_s)});
        const auto row = f.geometry(0);
        // Without a tag its rectangle would be invalid and its centre a meaningless point, so the
        // geometry is checked before it is aimed at.
        QVERIFY(row.macTag.isValid() && row.ipTag.isValid());
        const QPoint point = target == u"mac"_s    ? row.macTag.center()
                             : target == u"ip"_s   ? row.ipTag.center()
                             : target == u"menu"_s ? row.menuButton.center()
                                                   : row.columns[DeviceTableDelegate::PortColumn].center();
        QToolTip::hideText();
        // A tooltip may stay for a moment after hideText. Waiting keeps one left by the previous
        // data row from being taken for this row's.
        QTRY_VERIFY(!QToolTip::isVisible());

        // Sending the help event directly avoids the hover delay. It needs the point twice,
        // relative to the viewport and on the screen.
        QHelpEvent event(QEvent::ToolTip, point, f.viewport()->mapToGlobal(point));
        QApplication::sendEvent(f.viewport(), &event);
        QCOMPARE(QToolTip::isVisible(), !expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(QToolTip::text(), expected);
    }

    void setPagePalette_eachTheme_cardDrawnInItsColours_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }

    void setPagePalette_eachTheme_cardDrawnInItsColours() {
        QFETCH(bool, dark);
        const PagePalette palette = PagePalette::forTheme(dark);
        Fixture f;
        // The opposite theme is set first, so the second call has to replace colours already in
        // use, whichever theme the fixture started with.
        f.card->setPagePalette(PagePalette::forTheme(!dark));
        f.card->setPagePalette(palette);
        f.arrive({device(u"A"_s, u"10.0.0.5"_s)});
        const QImage image = f.card->grab().toImage();
        const int headerMiddle = f.header()->geometry().center().y();
        // Left of the first title, in the band; below the only row, the card's own surface.
        QCOMPARE(image.pixelColor(8, headerMiddle), palette.band);
        // This point is 40 pixels above the bottom edge, far enough down that the single row does
        // not reach it.
        QCOMPARE(image.pixelColor(f.card->width() / 2, f.card->height() - 40), palette.surface);
        // Outside the rounded corner, the page; on the straight edge, the border.
        QCOMPARE(image.pixelColor(0, 0), palette.pageBackground);
        QCOMPARE(image.pixelColor(0, f.card->height() / 2), palette.line);
    }
};

// Supplies the main function, with the application object widgets need. The generated moc source
// is included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(DeviceTableTest)
#include "device_table_test.moc"

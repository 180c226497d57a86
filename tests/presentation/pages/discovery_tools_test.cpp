// The discovery tab's tools on the whole page, built as the program builds it: the search
// field, the keys of the tab, and "Exportar Lista".

#include "data/exports/device_list_export.h"
#include "domain/entities/model_catalogue.h"
#include "presentation/widgets/common/scan_button.h"
#include "presentation/widgets/common/stat_card.h"
#include "presentation/widgets/discovery/device_search_field.h"
#include "presentation/widgets/discovery/device_table_card.h"
#include "presentation/widgets/discovery/device_table_header.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "support/page_fixture.h"

#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The default modelo "2" is relied on below: the JSON export test expects the first device of
// arriveFour() to come out with the model name "RackFlow PDU 8".
Device found(const QString& mac, const QString& ip, const QString& host, const QString& modelo = u"2"_s) {
    return Device(DeviceFields{.host = host, .mac = mac, .ip = ip, .modelo = modelo});
}

// The hosts in the order the table shows them, so search, category filter and sort all count. It
// doesn't wait: callers first let the rows arrive or run settle().
QStringList shownHosts(DeviceTableCard* card) {
    QStringList hosts;
    for (const Device& device : child<DeviceTableModel>(card, u"deviceTableModel"_s)->shownDevices())
        hosts.append(device.host());
    return hosts;
}

// A model id that belongs to the named category, taken as its first member so that tests follow
// the catalogue instead of fixing an id. A name the catalogue lacks gives an empty string, not a
// failure here.
QString modelOf(const QString& category) {
    for (const auto& entry : ModelCatalogue::categories()) {
        if (entry.name == category)
            return QString::number(entry.memberIds.front());
    }
    return {};
}

// A file that can't be opened reads as empty, so a missing export shows up as a failed comparison
// of its content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page fixture with shortcuts to the parts these tests drive. Each accessor looks its part up
// by object name again on every call and stores no pointer.
struct ToolsPage : PageFixture {
    DeviceSearchField* search() const { return part<DeviceSearchField>("deviceSearchField"); }
    QToolButton* exportButton() const { return part<QToolButton>("exportListButton"); }
    DeviceTableCard* table() const { return deviceTable(); }
    DeviceTableModel* model() const { return child<DeviceTableModel>(table(), u"deviceTableModel"_s); }
    DeviceTableHeader* tableHeader() const {
        return child<DeviceTableHeader>(table(), u"deviceTableHeader"_s);
    }
    QListView* list() const { return child<QListView>(table(), u"deviceList"_s); }
    // Lets the event loop run until the model has taken in a changed search, filter or sort. Read
    // the rows only after it. On a timeout the macro returns from this helper alone, and the test
    // goes on with the failure recorded.
    void settle() { QTRY_VERIFY(!model()->hasPendingChanges()); }
    // The four devices differ in what the tests turn on. Two hosts contain "sala", once with a
    // capital and once without. The addresses arrive as .9, .10, .2, .5, so sorting by IP gives
    // another order than arrival. Tests that count 4 rows or pick a row by number depend on this
    // list.
    void arriveFour() {
        arrive({found(u"A"_s, u"10.0.0.9"_s, u"Sala Técnica"_s), found(u"B"_s, u"10.0.0.10"_s, u"Telhado"_s),
                found(u"C"_s, u"10.0.0.2"_s, u"sala de baterias"_s),
                found(u"D"_s, u"10.0.0.5"_s, u"Portaria"_s)});
        QTRY_COMPARE(model()->rowCount(), 4);
    }
};

} // namespace

// Each test builds its own ToolsPage, so searches, filters, queued dialog answers and banners
// don't carry over from one test to the next.
class DiscoveryToolsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the pages here are built under the same
    // default locale whatever the machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Untouched, the new controls change nothing: arrival order, every row, the found count.
    void untouched_arrivalOrderAndQuietControls() {
        ToolsPage f;
        QVERIFY(f.search());
        QCOMPARE(f.search()->placeholderText(), u"Buscar por nome, IP, MAC ou modelo"_s);
        QVERIFY(f.search()->text().isEmpty());
        QCOMPARE(f.exportButton()->text(), u"Exportar Lista"_s);
        QVERIFY(!f.exportButton()->isEnabled()); // nothing to export yet
        f.arriveFour();
        QCOMPARE(shownHosts(f.table()),
                 (QStringList{u"Sala Técnica"_s, u"Telhado"_s, u"sala de baterias"_s, u"Portaria"_s}));
        QVERIFY(f.exportButton()->isEnabled());
        // An empty rectangle means that the header draws no arrow, as no column is sorted yet.
        QVERIFY(f.tableHeader()->sortArrowRect().isEmpty());
        // The controls sit under the table, beside "Limpar Tabela", not in the control bar.
        QVERIFY(f.search()->mapTo(f.page, QPoint(0, 0)).y() >=
                f.table()->mapTo(f.page, QPoint(0, f.table()->height())).y());
    }

    // Typing "SALA" must match "Sala Técnica" and "sala de baterias", so case doesn't count. Two
    // rows stay while the card still says 4, because it counts the devices found and not the rows
    // shown.
    void typing_filtersRows_countCardKeepsCountingEveryDevice_escapeClears() {
        ToolsPage f;
        f.arriveFour();
        f.search()->setFocus();
        QTest::keyClicks(f.search(), u"SALA"_s);
        f.settle();
        // The typed text reaches the controller as typed; ignoring case is left to the matching.
        QCOMPARE(f.devices().searchText().value(), u"SALA"_s);
        QCOMPARE(shownHosts(f.table()), (QStringList{u"Sala Técnica"_s, u"sala de baterias"_s}));
        QCOMPARE(f.foundDevicesCard()->valueText(), u"4"_s);

        QTest::keyClick(f.search(), Qt::Key_Escape);
        f.settle();
        QVERIFY(f.search()->text().isEmpty());
        QCOMPARE(f.model()->rowCount(), 4);

        // The field shows the controller's search, also when someone else set it.
        f.devices().setSearchText(u"telhado"_s);
        QCOMPARE(f.search()->text(), u"telhado"_s);
    }

    // After Ctrl+A a plain click makes its row the only one selected and still opens its page, so
    // the next Ctrl+C copies that row alone.
    void selectAll_thenPlainClick_onlyThatRowStaysSelected() {
        ToolsPage f;
        f.arriveFour();
        // Keys sent to the native window go to the widget with the focus, so the window has to be
        // active and the list focused before Ctrl+A can reach the rows.
        f.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window()));
        f.table()->focusRows();
        QTRY_VERIFY(f.list()->hasFocus());
        QTest::keyClick(f.window().windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f.table()->selectedDevices().size(), 4);

        // Index 2 is the third row. The rectangle is in viewport coordinates, which is why the
        // click goes to the viewport and not to the list itself. A quarter of the width in and
        // half the height down lands inside the row.
        const QRect row = f.list()->visualRect(f.model()->index(2));
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + row.width() / 4, row.center().y()));
        const Device clicked = f.model()->deviceAt(2);
        QCOMPARE(f.table()->selectedDevices().size(), 1);
        QCOMPARE(f.table()->selectedDevices().at(0).mac(), clicked.mac());
        // The click both reduces the selection and opens the page, and it opens one page although
        // four rows were selected before it.
        QTRY_COMPARE(f.browser->opened.size(), 1);

        QTest::keyClick(f.window().windowHandle(), Qt::Key_C, Qt::ControlModifier);
        // The expected text comes from the card's own rowsText(), so this checks which row is
        // copied and not how a row is laid out.
        QCOMPARE(QGuiApplication::clipboard()->text(), DeviceTableCard::rowsText({clicked}));
    }

    // With nothing to list, the card says whether the search, the category filter or both keep
    // the found devices out, and its button clears just that.
    void emptyResult_namesWhatHidesTheRows_andClearsIt_data() {
        // The last three columns describe the page after the button is clicked: whether a search
        // is still set, whether a category is still selected, and how many rows are back.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("searchAfter");
        QTest::addColumn<bool>("filterAfter");
        QTest::addColumn<int>("rowsAfter");
        const QStringList pdus{u"PDUs"_s};
        QTest::newRow("the search alone")
            << u"cozinha"_s << QStringList() << u"Nenhum dispositivo corresponde à busca"_s
            << u"Limpar Busca"_s << false << false << 4;
        // None of the four devices belongs to this category, so the filter empties the table
        // without a search.
        QTest::newRow("the filter alone")
            << QString() << QStringList{u"Fontes de Alimentação"_s}
            << u"Nenhum dispositivo encontrado para as categorias selecionadas"_s << u"Limpar Filtros"_s
            << false << false << 4;
        // The search finds "Sala Técnica", an inverter; the filter lets only the PDUs through.
        QTest::newRow("the filter hides what the search found")
            << u"técnica"_s << pdus
            << u"Os dispositivos que correspondem à busca estão fora das categorias selecionadas"_s
            << u"Limpar Filtros"_s << true << false << 1;
        // Clearing the search leaves the PDU filter on, and that lets one device through, "Quadro
        // Geral": one row.
        QTest::newRow("the search finds nothing the filter lets through")
            << u"cozinha"_s << pdus << u"Nenhum dispositivo corresponde à busca"_s << u"Limpar Busca"_s
            << false << true << 1;
        // Clearing only one of the two would still leave the table empty here, so the button has
        // to clear both, and all four rows return.
        QTest::newRow("each hides everything")
            << u"cozinha"_s << QStringList{u"Fontes de Alimentação"_s}
            << u"Nenhum dispositivo corresponde à busca nem às categorias selecionadas"_s
            << u"Limpar Busca e Filtros"_s << false << false << 4;
    }

    void emptyResult_namesWhatHidesTheRows_andClearsIt() {
        QFETCH(QString, search);
        QFETCH(QStringList, categories);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(bool, searchAfter);
        QFETCH(bool, filterAfter);
        QFETCH(int, rowsAfter);
        ToolsPage f;
        // Three inverters and one PDU: the rows of the data table that expect 1 or 4 rows count on
        // this mix.
        const QString inverter = modelOf(u"Inversores"_s);
        f.arrive({found(u"A"_s, u"10.0.0.9"_s, u"Sala Técnica"_s, inverter),
                  found(u"B"_s, u"10.0.0.10"_s, u"Telhado"_s, inverter),
                  found(u"C"_s, u"10.0.0.2"_s, u"Quadro Geral"_s, modelOf(u"PDUs"_s)),
                  found(u"D"_s, u"10.0.0.5"_s, u"Portaria"_s, inverter)});
        QTRY_COMPARE(f.model()->rowCount(), 4);
        f.devices().setSearchText(search);
        // Toggling selects the category, since a new page starts with none selected. The empty
        // list of the first data row leaves the filter off.
        for (const QString& category : categories)
            f.devices().toggleCategory(category);
        f.settle();
        QTRY_VERIFY(f.table()->isShowingEmptyState());
        QTRY_COMPARE(child<QLabel>(f.table(), u"emptyTitle"_s)->text(), title);
        QVERIFY(!child<QLabel>(f.table(), u"emptyHint"_s)->isVisible()); // the devices are found
        auto* clear = child<QPushButton>(f.table(), u"emptyClearButton"_s);
        QVERIFY(clear->isVisible());
        QCOMPARE(clear->text(), button);

        QTest::mouseClick(clear, Qt::LeftButton);
        f.settle();
        QTRY_VERIFY(!f.table()->isShowingEmptyState());
        QCOMPARE(f.model()->rowCount(), rowsAfter);
        // The negation turns "is there still a search" into the flag of the data table; the next
        // line does the same for the categories.
        QCOMPARE(!f.devices().searchText().value().isEmpty(), searchAfter);
        QCOMPARE(!f.devices().selectedCategories().isEmpty(), filterAfter);
        // The button clears through the controller's state, and the field has to follow: empty
        // where the search was cleared, unchanged where only the filter was.
        QCOMPARE(f.search()->text(), f.devices().searchText().value());
    }

    void ctrlF_focusesSearch_downHandsKeyboardToRows() {
        ToolsPage f;
        f.arriveFour();
        f.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.page));
        QTest::keyClick(f.page, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(f.search()->hasFocus());
        QTest::keyClicks(f.search(), u"baterias"_s);
        // Down is pressed without waiting for the filter. The focus must still end on row 0 of the
        // filtered rows, which is then "sala de baterias", the only match for "baterias".
        QTest::keyClick(f.search(), Qt::Key_Down);
        f.settle();
        QTRY_VERIFY(f.list()->hasFocus());
        QCOMPARE(f.list()->currentIndex().row(), 0);
        QCOMPARE(f.model()->deviceAt(0).host(), u"sala de baterias"_s);
    }

    // F5 scans as the button does: not while a scan runs, not under a dialog, not on the other tab.
    void f5_startsScanLikeTheButton() {
        ToolsPage f;
        f.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.page));
        QTest::keyClick(f.page, Qt::Key_F5);
        // The count of sends in the repository shows whether a scan really started; it has to stay
        // at 1 when F5 is pressed again.
        QTRY_COMPARE(f.repository->sends, 1);
        QVERIFY(f.devices().isScanning().value());
        QVERIFY(!f.scanButton()->isEnabled());
        QTest::keyClick(f.page, Qt::Key_F5);
        // That nothing happens can't be polled for, so the event loop gets a short time in which a
        // wrongly started scan would show.
        QTest::qWait(50);
        QCOMPARE(f.repository->sends, 1);
        // The scan must be over before the dialog part, or the later check that none is running
        // would see this one.
        QTRY_VERIFY_WITH_TIMEOUT(!f.devices().isScanning().value(), 5000);

        f.arriveFour();
        // The dialog needs a device to show, which is why the four arrive first. While it is open
        // F5 must not start a scan.
        f.page->dialogs().showDeviceInfo(f.page, f.devices().devices().at(0));
        QTest::keyClick(f.page, Qt::Key_F5);
        QTest::qWait(50);
        QVERIFY(!f.devices().isScanning().value());
        QCOMPARE(f.devices().devices().size(), 4);
    }

    void export_csvChosen_writesShownRowsInShownOrder_greenBanner() {
        ToolsPage f;
        f.arriveFour();
        f.devices().setSearchText(u"sala"_s);
        // The first step of the cycle sorts upwards. The search leaves A (.9) and C (.2) in
        // arrival order, and the sort turns them round, so the file can match only if it follows
        // the order on screen.
        f.devices().cycleSort(DeviceSortColumn::Ip);
        f.settle();
        QTemporaryDir folder;
        const QString path = folder.filePath(u"lista.csv"_s);
        f.listDialogs->answers.emplace_back(path);
        QTest::mouseClick(f.exportButton(), Qt::LeftButton);
        // The banner comes when the export has ended, so the file is read only after it.
        QTRY_COMPARE(f.banners.size(), 1);

        QCOMPARE(f.listDialogs->suggestedNames,
                 QStringList{u"zira_scan_"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".csv"_s});
        QCOMPARE(f.listDialogs->filters, QStringList{u"Planilha CSV|csv;Arquivo JSON|json"_s});
        QCOMPARE(f.banners[0].title, u"Sucesso"_s);
        QVERIFY(!f.banners[0].isError);
        const QByteArray written = readAll(path);
        // The file opens with the three bytes of the UTF-8 byte order mark, which mid(3) below
        // skips before splitting into lines.
        QVERIFY(written.startsWith("\xEF\xBB\xBF\"HOST\";"));
        const QList<QByteArray> lines = written.mid(3).split('\n');
        QCOMPARE(lines.size(), 4); // header, two rows, and what follows the last line break
        QVERIFY(lines[1].startsWith("\"sala de baterias\";\"C\";\"10.0.0.2\";"));
        // The literal is split because a hex escape takes in every hex digit that follows: "\xA9"
        // directly before "cnica" would swallow the "c".
        QVERIFY(lines[2].startsWith("\"Sala T\xC3\xA9"
                                    "cnica\";\"A\";\"10.0.0.9\";"));
    }

    void export_jsonChosenWithSuggestedName_writesJsonBesideIt() {
        ToolsPage f;
        f.arriveFour();
        QTemporaryDir folder;
        f.listDialogs->answers.emplace_back(folder.filePath(u"zira_scan_2025-03-07.csv"_s));
        // The index of the chosen type among the two offered: 0 is CSV, 1 is JSON. The path still
        // ends in ".csv", and the type has to win, so the file is written under the same name with
        // ".json".
        f.listDialogs->typeAnswers.push_back(1);
        QTest::mouseClick(f.exportButton(), Qt::LeftButton);
        QTRY_COMPARE(f.banners.size(), 1);
        QVERIFY(!QFile::exists(folder.filePath(u"zira_scan_2025-03-07.csv"_s)));
        const auto document =
            QJsonDocument::fromJson(readAll(folder.filePath(u"zira_scan_2025-03-07.json"_s)));
        QCOMPARE(document.array().size(), 4);
        // No sort is set, so the first entry is the first to arrive.
        QCOMPARE(document.array().at(0).toObject().value(u"host"_s).toString(), u"Sala Técnica"_s);
        QCOMPARE(document.array().at(0).toObject().value(u"nomeModelo"_s).toString(), u"RackFlow PDU 8"_s);
    }

    void export_unwritablePlace_redBannerWithReason_cancelSaysNothing() {
        ToolsPage f;
        f.arriveFour();
        QTemporaryDir folder;
        // The parent folder doesn't exist, so the file can't be created, without the test needing
        // to change any permissions.
        f.listDialogs->answers.emplace_back(folder.filePath(u"no/such/folder/lista.csv"_s));
        QTest::mouseClick(f.exportButton(), Qt::LeftButton);
        QTRY_COMPARE(f.banners.size(), 1);
        QCOMPARE(f.banners[0].title, u"Erro"_s);
        QVERIFY(f.banners[0].isError);
        QVERIFY(f.banners[0].message.startsWith(u"Não foi possível exportar a lista: "_s));
        // The reason comes from the system and differs between platforms, so only its presence is
        // checked: the message is longer than its fixed start.
        QVERIFY(f.banners[0].message.size() > u"Não foi possível exportar a lista: "_s.size());

        // No path stands for a cancelled dialog.
        f.listDialogs->answers.emplace_back(std::nullopt);
        QTest::mouseClick(f.exportButton(), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(f.banners.size(), 1);
        // Two suggested names prove that the dialog did open a second time, so the missing banner
        // is due to the cancel and not to a click that had no effect.
        QCOMPARE(f.listDialogs->suggestedNames.size(), 2);
    }

    // A file that exists stays whole until the new one is complete.
    void export_overAnExistingFile_replacesItWhole() {
        ToolsPage f;
        f.arriveFour();
        QTemporaryDir folder;
        const QString path = folder.filePath(u"lista.csv"_s);
        {
            // The inner scope closes the old file before the export replaces it; "antigo" is also
            // on disk only once it is flushed.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("antigo");
        }
        f.listDialogs->answers.emplace_back(path);
        QTest::mouseClick(f.exportButton(), Qt::LeftButton);
        QTRY_COMPARE(f.banners.size(), 1);
        // One line break each for the header and the four rows.
        QCOMPARE(readAll(path).count("\r\n"), 5);
        // Only the exported file is left in the folder, with no temporary one beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"lista.csv"_s});
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// after it.
QTEST_MAIN(DiscoveryToolsTest)
#include "discovery_tools_test.moc"

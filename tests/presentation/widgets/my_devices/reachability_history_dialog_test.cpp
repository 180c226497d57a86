// "Histórico" of a saved device, in the window as the program builds it, over the history on
// disk in a temporary folder and a clock the test moves: the dialog from the row menu with its
// bars, figures and export; the CSV byte for byte; a removed device's history; a damaged file.

#include "data/exports/reachability_history_export.h"
#include "presentation/widgets/my_devices/history_charts.h"
#include "presentation/widgets/my_devices/history_dialog.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"
#include "support/manual_clock.h"
#include "support/page_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSecond = 1000;
const QColor kAccent = QColor::fromRgba(0xFF05954D);
const QColor kRed = QColor::fromRgba(0xFFFF5252);

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(ZIRA_TEST_FIXTURES) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QColor pixelAt(QWidget* widget, QPoint at) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor((QPointF(at) * image.devicePixelRatio()).toPoint());
}

// A page whose store holds one group and two devices at 10.0.0.1 and 10.0.0.2, port 80.
struct HistoryPage {
    HistoryPage() {
        f.saved.clock = clock;
        f.saved.storeRaw(u"saved_groups_v1"_s, uR"([{"id":"g1","name":"Loja"}])"_s);
        f.saved.storeRaw(
            u"saved_equipments_v1"_s,
            uR"([{"id":"1","customName":"Inversor Telhado","ip":"10.0.0.1","porta":"80","groupId":"g1",)"
            uR"("createdAt":"2025-03-07T14:05:09.120","updatedAt":"2025-03-07T14:05:09.120"},)"
            uR"({"id":"2","customName":"PDU 3","ip":"10.0.0.2","porta":"80","groupId":"g1",)"
            uR"("createdAt":"2025-03-07T14:05:09.120","updatedAt":"2025-03-07T14:05:09.120"}])"_s);
        f.saved.network.online.insert(u"10.0.0.1:80"_s, true);
        f.saved.network.online.insert(u"10.0.0.2:80"_s, true);
        f.saved.network.duringAttempt = [this](const QString&) { clock->steady += 4'000; };
    }
    MyEquipmentsController& saved() { return *f.registry.find<MyEquipmentsController>(); }
    void openMyDevices() {
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(f.myDevicesView());
        QTRY_COMPARE(saved().equipments().size(), 2);
        QTRY_VERIFY(saved().reachabilityHistory(u"2"_s));
    }
    // Passes ten seconds apart; `inverterOnline` says how the inverter answers in each.
    void passes(const QList<bool>& inverterOnline) {
        for (const bool online : inverterOnline) {
            clock->advanceMs(10 * kSecond);
            f.saved.network.online.insert(u"10.0.0.1:80"_s, online);
            awaitTask(saved().checkAllConnections());
        }
    }
    // "Histórico" from the device's row menu; the dialog once it holds its history, or null.
    ReachabilityHistoryDialog* openHistory(qsizetype row) {
        QMenu* menu = f.myDevicesView()->openDeviceMenu(u"g1"_s, row);
        QAction* history = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->data().toString() == SavedDevicesView::kHistoryValue &&
                action->text() == u"Histórico"_s)
                history = action;
        }
        if (!history)
            return nullptr;
        history->trigger();
        auto* dialog = f.window().findChild<ReachabilityHistoryDialog*>();
        if (!dialog || !QTest::qWaitFor([dialog] { return dialog->isLoaded(); }))
            return nullptr;
        return dialog;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    PageFixture f;
};

} // namespace

class ReachabilityHistoryDialogTest : public QObject {
    Q_OBJECT

private slots:
    void csv_matchesFixture_byteForByte_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("comma") << QChar(u',') << u"reachability_history_comma.csv"_s;
        QTest::newRow("semicolon, decimal comma") << QChar(u';') << u"reachability_history_semicolon.csv"_s;
    }
    void csv_matchesFixture_byteForByte() {
        QFETCH(QChar, separator);
        QFETCH(QString, fixture);
        // A name and a port that a spreadsheet would run as formulas, and a quiet minute.
        const SavedEquipment device(
            SavedEquipmentFields{.id = u"1"_s,
                                 .customName = uR"(=HYPERLINK("http://x","clique"))"_s,
                                 .ip = u"192.0.2.10"_s,
                                 .porta = u"+80"_s});
        const qint64 minute = 1741356300000; // 2025-03-07 14:05 UTC
        const ReachabilityTimeline range(minute, minute + 180 * kSecond, {},
                                         {{.minuteMs = minute,
                                           .tests = 6,
                                           .failures = 0,
                                           .minMicros = 3400,
                                           .sumMicros = 30'000,
                                           .maxMicros = 12'400},
                                          {.minuteMs = minute + 60 * kSecond, .tests = 6, .failures = 6},
                                          {.minuteMs = minute + 120 * kSecond,
                                           .tests = 6,
                                           .failures = 2,
                                           .minMicros = 900,
                                           .sumMicros = 10'000,
                                           .maxMicros = 4100}});
        const QByteArray written =
            ReachabilityHistoryExport::csv(device, range, separator, QTimeZone(-3 * 3600));
        QCOMPARE(written, ::fixture(fixture));
    }

    void historyDialog_fromRowMenu_barsFiguresAndExport() {
        HistoryPage p;
        const qint64 t0 = p.clock->wallMs;
        p.openMyDevices();
        // Online at the load, then quiet for two passes, then back.
        p.passes({true, false, false, true, true});
        ReachabilityHistoryDialog* dialog = p.openHistory(0);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->titleLabel()->text(), u"Histórico de \"Inversor Telhado\""_s);
        // Watched from t0 until the dialog opened, 50 s later; offline from 20 s to 40 s.
        QCOMPARE(dialog->dayAvailabilityLabel()->text(), u"60,0 %"_s);
        QCOMPARE(dialog->weekAvailabilityLabel()->text(), u"60,0 %"_s);
        QCOMPARE(dialog->summaryLabel()->text(),
                 u"Disponibilidade: 60,0 %   ·   Quedas: 1   ·   Maior queda: 20 s"_s);

        // The day bar: green while it answered, red for the outage (however narrow), grey before.
        HistoryTimelineBar* bar = dialog->dayBar();
        const int y = bar->barRect().center().y();
        // The last minute of a day is the bar's last pixel.
        QCOMPARE(pixelAt(bar, {std::min(bar->xOf(t0 + 30 * kSecond), bar->width() - 1), y}), kRed);
        const QColor before = pixelAt(bar, {bar->width() / 3, y});
        QVERIFY2(before != kAccent && before != kRed, qPrintable(before.name()));
        QCOMPARE(pixelAt(bar, {bar->width() / 6, y}), before);
        // A day of it, drawn by the same bar: hours of green, a ten-second outage still seen.
        const qint64 dayStart = p.clock->wallMs - qint64(24) * 3600 * kSecond;
        const qint64 hour = 3600 * kSecond;
        bar->setTimeline(
            ReachabilityTimeline(
                dayStart, p.clock->wallMs,
                {{dayStart + 2 * hour, dayStart + 12 * hour, WatchState::Online},
                 {dayStart + 12 * hour, dayStart + 12 * hour + 10 * kSecond, WatchState::Offline},
                 {dayStart + 12 * hour + 10 * kSecond, dayStart + 18 * hour, WatchState::Online}},
                {}),
            6 * hour);
        QCOMPARE(pixelAt(bar, {bar->xOf(dayStart + 7 * hour), y}), kAccent);
        QCOMPARE(pixelAt(bar, {bar->xOf(dayStart + 12 * hour), y}), kRed);
        QCOMPARE(pixelAt(bar, {bar->xOf(dayStart + 15 * hour), y}), kAccent);
        QCOMPARE(pixelAt(bar, {bar->xOf(dayStart + hour), y}),
                 pixelAt(bar, {bar->xOf(dayStart + 21 * hour), y}));

        // The week: one chart interval per two hours, the tests of this minute in the last one.
        dialog->weekButton()->click();
        QCOMPARE(dialog->range(), ReachabilityHistoryDialog::Range::Week);
        QVERIFY(dialog->weekButton()->isChecked() && !dialog->dayButton()->isChecked());
        const auto& intervals = dialog->latencyChart()->intervals();
        QCOMPARE(intervals.size(), 84);
        QCOMPARE(intervals.last().tests, 6);
        QCOMPARE(intervals.last().failures, 2);
        QCOMPARE(intervals.last().avgMicros, 4000);
        QCOMPARE(dialog->latencyChart()->scaleMaxMs(), 5.0);

        // "Exportar CSV" writes the chosen range through the save dialog, and says so.
        const QString path = p.f.saved.folder.filePath(u"historico"_s);
        p.f.listDialogs->answers.emplace_back(path);
        QSignalSpy notices(dialog, &ReachabilityHistoryDialog::noticeRequested);
        const int bannersBefore = p.f.snackbarHost()->queuedCount() + (p.f.snackbarHost()->current() ? 1 : 0);
        dialog->exportButton()->click();
        QTRY_VERIFY(QFile::exists(path + u".csv"_s));
        QCOMPARE(p.f.listDialogs->suggestedNames.last(),
                 ReachabilityHistoryExport::suggestedFileName(QDate::currentDate()));
        QFile file(path + u".csv"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 3); // the titles, one minute, and the end of the last line
        QVERIFY(lines.at(0).startsWith("\xEF\xBB\xBF\"DISPOSITIVO\""));
        QVERIFY(lines.at(1).startsWith("\"Inversor Telhado\""));
        QVERIFY(lines.at(1).contains("\"6\"") && lines.at(1).contains("\"2\""));
        // Said in the page's banner, behind the ones the passes raised.
        QTRY_COMPARE(notices.size(), 1);
        const auto notice = notices.at(0).at(0).value<SnackbarNotice>();
        QCOMPARE(notice.message, u"Histórico exportado com sucesso!"_s);
        QCOMPARE(notice.isError, false);
        QCOMPARE(p.f.snackbarHost()->queuedCount() + (p.f.snackbarHost()->current() ? 1 : 0),
                 bannersBefore + 1);

        // The history survives the run: a new store over the same file reads the same day.
        dialog->closeButton()->click();
        QTRY_VERIFY(!p.f.window().findChild<ReachabilityHistoryDialog*>());
        p.f.saved.historyStore()->waitForWrites();
        ReachabilityHistoryStore again(p.f.saved.historyPath());
        const ReachabilityTimeline read =
            awaitValue(again.timeline(u"1"_s, t0 - 3600 * kSecond, p.clock->wallMs + kSecond));
        QCOMPARE(read.outageCount(), 1);
        QCOMPARE(read.longestOutageMs(), 20 * kSecond);
    }

    void tooltip_addsTheAvailabilityOfTheLastDay() {
        HistoryPage p;
        p.openMyDevices();
        p.passes({true, false, false, true, true});
        SavedDevicesView* list = p.f.myDevicesView()->list();
        list->showStatusToolTip(u"g1"_s, 0,
                                list->viewport()->mapToGlobal(list->statusDotRect(u"g1"_s, 0).center()));
        StatusToolTip* tip = list->statusToolTip();
        QVERIFY(tip && tip->isVisible());
        QTRY_COMPARE(tip->content().availability, u"Disponibilidade em 24 h: 60,0 %"_s);
        // The strip stays as it was, the line below it.
        QVERIFY(tip->content().text().startsWith(u"Online\n●●○○●●\nDisponibilidade em 24 h: 60,0 %"_s));
    }

    void removedDevice_historyGone_alsoForTheNextRun() {
        HistoryPage p;
        p.openMyDevices();
        p.passes({true, true});
        const qint64 now = p.clock->wallMs;
        auto& saved = p.saved();
        QVERIFY(awaitValue(saved.historyTimeline(u"1"_s, now - 60 * kSecond, now)).availability());
        awaitTask(saved.removeEquipment(u"1"_s));
        // A lone test of the other device comes after: nothing of the removed one comes back.
        awaitTask(saved.checkConnection(saved.equipments().at(0)));
        const ReachabilityTimeline gone = awaitValue(saved.historyTimeline(u"1"_s, now - 60 * kSecond, now));
        QVERIFY(!gone.availability());
        QVERIFY(gone.minutes().isEmpty());
        QVERIFY(awaitValue(saved.historyTimeline(u"2"_s, now - 60 * kSecond, now)).availability());
        p.f.saved.historyStore()->waitForWrites();
        ReachabilityHistoryStore again(p.f.saved.historyPath());
        QVERIFY(awaitValue(again.timeline(u"1"_s, now - 60 * kSecond, now)).minutes().isEmpty());
        QCOMPARE(awaitValue(again.timeline(u"2"_s, now - 60 * kSecond, now + kSecond)).minutes().size(), 1);
    }

    void damagedHistoryFile_setAside_bannerShown_watchGoesOn() {
        HistoryPage p;
        {
            QFile file(p.f.saved.historyPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, '\x7f'));
        }
        p.openMyDevices();
        p.passes({true, true});
        QTRY_VERIFY(p.f.snackbarHost()->current());
        const SnackbarNotice banner = *p.f.snackbarHost()->current();
        QCOMPARE(banner.title, u"Erro no Histórico"_s);
        QVERIFY(banner.isError);
        QVERIFY(banner.message.contains(u".unreadable-"_s));
        QVERIFY(banner.staysUntilDismissed);
        const qint64 now = p.clock->wallMs;
        const ReachabilityTimeline kept =
            awaitValue(p.saved().historyTimeline(u"1"_s, now - 60 * kSecond, now + 10 * kSecond));
        QCOMPARE(kept.availability().value_or(-1.0), 1.0);
        QCOMPARE(kept.minutes().size(), 1);
        QCOMPARE(kept.minutes().at(0).tests, 3); // the load's test and two passes
    }

    void unwritableHistory_bannerStays_dialogSaysIt_watchedTimeShown() {
        HistoryPage p;
        // A folder where the file goes: nothing can be written for as long as it is there.
        QVERIFY(QDir().mkpath(p.f.saved.historyPath()));
        p.openMyDevices();
        p.passes({true, true});
        QTRY_VERIFY(p.f.snackbarHost()->current());
        const SnackbarNotice banner = *p.f.snackbarHost()->current();
        QCOMPARE(banner.title, u"Erro no Histórico"_s);
        QVERIFY(banner.isError);
        QVERIFY(banner.staysUntilDismissed);

        ReachabilityHistoryDialog* dialog = p.openHistory(0);
        QVERIFY(dialog);
        QVERIFY(dialog->storageNoteLabel()->isVisibleTo(dialog));
        QVERIFY(dialog->storageNoteLabel()->text().contains(u"não está sendo gravado"_s));
        const qint64 now = p.clock->wallMs;
        const ReachabilityTimeline watched = dialog->rangeTimeline().slice(now - 20 * kSecond, now);
        QCOMPARE(watched.spans().size(), 1);
        QCOMPARE(watched.spans().at(0).state, WatchState::Online);
    }
};

QTEST_MAIN(ReachabilityHistoryDialogTest)
#include "reachability_history_dialog_test.moc"

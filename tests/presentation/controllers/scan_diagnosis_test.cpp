// "Diagnóstico da busca": the report's text for the cases a technician meets, and the view as the
// discovery tab opens it, built as the program builds the window.

#include "presentation/controllers/scan_diagnosis.h"

#include "presentation/widgets/discovery/scan_diagnosis_dialog.h"
#include "support/page_fixture.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

AdapterScanReport adapter(const QString& name, const QString& address, int replies, int devices) {
    AdapterScanReport report;
    report.name = name;
    report.addresses = {address + u"/24"_s};
    report.pinned = {3, 0};
    report.directed = {3, 0};
    report.directedTargets = {address.section(u'.', 0, 2) + u".255"_s};
    report.replies = replies;
    report.devices = devices;
    if (replies > 0) {
        report.firstReplyMs = 3;
        report.lastReplyMs = 212;
    }
    return report;
}

// Two adapters: the wired one heard four devices three times each, the Wi-Fi heard nothing.
ScanReport laptopScan() {
    ScanReport report;
    report.ran = true;
    report.startedAt = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30));
    report.adaptersListed = true;
    report.limited = {3, 0};
    report.adapters = {adapter(u"Ethernet 2"_s, u"192.168.10.5"_s, 12, 4),
                       adapter(u"Wi-Fi"_s, u"192.168.20.8"_s, 0, 0)};
    report.adapters[1].directed = {2, 1};
    report.requests = 15;
    report.wrongLineCount = 2;
    report.oversized = 1;
    report.invalidText = 3;
    return report;
}

QStringList linesOf(const QString& text) {
    return text.split(u'\n');
}

} // namespace

class ScanDiagnosisTest : public QObject {
    Q_OBJECT

private slots:
    void text_twoAdapters_figuresPerAdapterAndDropsPerReason() {
        const QStringList lines = linesOf(scanDiagnosisText(laptopScan(), FirewallRuleState::Enabled));
        const QStringList expected = {
            u"Diagnóstico da busca"_s,
            QString(),
            u"Busca iniciada em 09/03/2026 14:05:30. O pedido é enviado 3 vezes, a cada 100 ms."_s,
            u"Difusão geral (255.255.255.255, pela rota do sistema): 3 enviado(s)"_s,
            QString(),
            u"Adaptador \"Ethernet 2\""_s,
            u"  Endereço(s): 192.168.10.5/24"_s,
            u"  Cópia presa ao adaptador: 3 enviado(s)"_s,
            u"  Difusão da sub-rede (192.168.10.255): 3 enviado(s)"_s,
            u"  Respostas recebidas: 12, de 4 dispositivo(s)"_s,
            u"  Primeira resposta: 3 ms após o início; última: 212 ms"_s,
            QString(),
            u"Adaptador \"Wi-Fi\""_s,
            u"  Endereço(s): 192.168.20.8/24"_s,
            u"  Cópia presa ao adaptador: 3 enviado(s)"_s,
            u"  Difusão da sub-rede (192.168.20.255): 2 enviado(s), 1 recusado(s) pelo sistema"_s,
            u"  Respostas recebidas: 0, de 0 dispositivo(s)"_s,
            u"  Nenhuma resposta chegou por este adaptador. Causas comuns:"_s,
            u"    - nenhum dispositivo ligado nesta rede, ou o cabo/Wi-Fi fora da rede dos dispositivos;"_s,
            u"    - o firewall bloqueando a entrada de UDP na porta 30303. Regra de entrada \"%1\" no "
            "Firewall do Windows: presente e ativa."_s.arg(discoveryFirewallRuleName()),
            QString(),
            u"Datagramas recebidos que não eram dispositivos:"_s,
            u"  Pedido de busca (o nosso, ouvido de volta, ou de outro programa): 15"_s,
            u"  Número de linhas errado: 2"_s,
            u"  Grande demais para uma resposta: 1"_s,
            u"  Texto inválido (sem nome ou sem MAC): 3"_s,
            QString(),
        };
        QCOMPARE(lines, expected);
    }

    // The firewall's answer is given only where an adapter heard nothing, in the words for it.
    void text_adapterWithoutReply_firewallRuleInWords_data() {
        QTest::addColumn<FirewallRuleState>("state");
        QTest::addColumn<QString>("words");
        QTest::newRow("enabled") << FirewallRuleState::Enabled << u"presente e ativa."_s;
        QTest::newRow("disabled") << FirewallRuleState::Disabled
                                  << u"presente, mas desativada ou sem permitir a entrada."_s;
        QTest::newRow("missing") << FirewallRuleState::Missing << u"ausente."_s;
        QTest::newRow("cannot be asked") << FirewallRuleState::NotChecked << u"não verificado."_s;
    }

    void text_adapterWithoutReply_firewallRuleInWords() {
        QFETCH(FirewallRuleState, state);
        QFETCH(QString, words);
        const QString text = scanDiagnosisText(laptopScan(), state);
        QCOMPARE(text.count(u"Firewall do Windows: "_s + words), 1);

        ScanReport everyoneAnswered = laptopScan();
        everyoneAnswered.adapters[1] = adapter(u"Wi-Fi"_s, u"192.168.20.8"_s, 3, 1);
        QVERIFY(!scanDiagnosisText(everyoneAnswered, state).contains(u"firewall"_s));
    }

    // A sweep says what it swept and sent; with no reply at all, what usually causes that.
    void text_rangeSweep_figuresAndCausesWithoutReply() {
        ScanReport report;
        report.ran = true;
        report.startedAt = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30));
        report.adaptersListed = true;
        AdapterScanReport wired;
        wired.name = u"Ethernet 2"_s;
        wired.addresses = {u"192.168.10.5/24"_s};
        report.adapters = {wired};
        SweepScanReport sweep;
        sweep.ranges = {u"10.20.0.0/24"_s, u"10.30.0.10-20"_s};
        sweep.addresses = 265;
        sweep.ownSkipped = 1;
        sweep.ratePerSecond = 1000;
        sweep.sends = {262, 2};
        report.sweep = sweep;
        report.followed = {3, 0};
        const QStringList silent = linesOf(scanDiagnosisText(report, FirewallRuleState::Missing));
        const QStringList expected = {
            u"Diagnóstico da busca"_s,
            QString(),
            u"Busca em faixa de IP iniciada em 09/03/2026 14:05:30, a 1000 pedidos por segundo."_s,
            u"Faixas: 10.20.0.0/24, 10.30.0.10-20"_s,
            u"Endereços nas faixas: 265"_s,
            u"Endereços deste computador, não enviados: 1"_s,
            u"Pedidos diretos aos endereços: 262 enviado(s), 2 recusado(s) pelo sistema"_s,
            u"Respostas recebidas: 0, de 0 dispositivo(s)"_s,
            u"Nenhum dispositivo respondeu à busca. Causas comuns:"_s,
            u"  - um firewall ou roteador entre este computador e a faixa bloqueando UDP na porta 30303, na "
            u"ida ou na "
            "volta;"_s,
            u"  - dispositivos que só respondem a pedidos por difusão, e não a um pedido direto ao seu endereço;"_s,
            u"  - nenhum dispositivo nestes endereços, ou nenhuma rota até eles (uma VPN desligada, por exemplo);"_s,
            u"  - o firewall deste computador. Regra de entrada \"%1\" no Firewall do Windows: ausente."_s
                .arg(discoveryFirewallRuleName()),
            u"Dispositivos salvos fora das sub-redes dos adaptadores, pedidos diretos: 3 enviado(s)"_s,
            QString(),
            u"Adaptador \"Ethernet 2\""_s,
            u"  Endereço(s): 192.168.10.5/24"_s,
            u"  Respostas recebidas: 0, de 0 dispositivo(s)"_s,
            QString(),
            u"Datagramas recebidos que não eram dispositivos:"_s,
            u"  Pedido de busca (o nosso, ouvido de volta, ou de outro programa): 0"_s,
            u"  Número de linhas errado: 0"_s,
            u"  Grande demais para uma resposta: 0"_s,
            u"  Texto inválido (sem nome ou sem MAC): 0"_s,
            QString(),
        };
        QCOMPARE(silent, expected);

        // Replies through two adapters together, the first and the last of them; cancelled.
        report.adapters[0].replies = 4;
        report.adapters[0].devices = 2;
        report.adapters[0].firstReplyMs = 40;
        report.adapters[0].lastReplyMs = 900;
        report.elsewhere.replies = 1;
        report.elsewhere.devices = 1;
        report.elsewhere.firstReplyMs = 12;
        report.elsewhere.lastReplyMs = 15;
        report.sweep->cancelled = true;
        const QString answered = scanDiagnosisText(report, FirewallRuleState::Missing);
        QVERIFY(answered.contains(u"\nBusca cancelada antes do último envio.\n"_s));
        QVERIFY(answered.contains(u"\nRespostas recebidas: 5, de 3 dispositivo(s)\n"_s));
        QVERIFY(answered.contains(u"\nPrimeira resposta: 12 ms após o início; última: 900 ms\n"_s));
        QVERIFY(!answered.contains(u"Causas comuns"_s));
    }

    void text_beforeAnyScan_andAfterAFailedOne() {
        QCOMPARE(linesOf(scanDiagnosisText(ScanReport{}, FirewallRuleState::NotChecked)).at(2),
                 u"Nenhuma busca foi feita desde que o programa abriu."_s);
        ScanReport failed;
        failed.ran = true;
        failed.startedAt = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30));
        failed.failure = u"bind 0.0.0.0:30303: Address in use"_s;
        const QStringList lines = linesOf(scanDiagnosisText(failed, FirewallRuleState::NotChecked));
        QCOMPARE(lines.at(3), u"A busca não pôde enviar o pedido: bind 0.0.0.0:30303: Address in use"_s);
        QCOMPARE(lines.size(), 5); // nothing was sent, so no figures follow
    }

    void text_noAdapter_pointToPointLink_andRepliesFromElsewhere() {
        ScanReport report = laptopScan();
        report.adapters.clear();
        QVERIFY(
            scanDiagnosisText(report, FirewallRuleState::NotChecked)
                .contains(u"\nNenhum adaptador de rede ativo: o pedido saiu só pela rota do sistema.\n"_s));

        AdapterScanReport link = adapter(u"Cabo direto"_s, u"10.0.0.4"_s, 3, 1);
        link.addresses = {u"10.0.0.4/31"_s};
        link.directed = {};
        link.directedTargets = {};
        report.adapters = {link};
        report.elsewhere.replies = 2;
        report.elsewhere.devices = 1;
        report.elsewhere.firstReplyMs = 40;
        report.elsewhere.lastReplyMs = 41;
        const QString text = scanDiagnosisText(report, FirewallRuleState::NotChecked);
        QVERIFY(text.contains(
            u"\n  Difusão da sub-rede: nenhuma (rede /31 ou /32, sem endereço de difusão)\n"_s));
        QVERIFY(text.contains(u"\nPor um adaptador que a busca não usou ou não identificado\n"
                              "  Respostas recebidas: 2, de 1 dispositivo(s)\n"_s));
    }

    // Past the bound of found devices a scan no longer tells devices apart, and says so; what
    // came after the scan's end is told apart from its figures, and only when there was some.
    void text_boundedDevicesAndLateArrivals() {
        ScanReport report = laptopScan();
        report.adapters[0].replies = 902345;
        report.adapters[0].devices = 10000;
        report.adapters[0].moreDevices = true;
        QString text = scanDiagnosisText(report, FirewallRuleState::NotChecked);
        QVERIFY(text.contains(u"\n  Respostas recebidas: 902345, de mais de 10000 dispositivos\n"_s));
        QVERIFY(!text.contains(u"depois do fim"_s));

        report.lateReplies = 4000000000LL;
        text = scanDiagnosisText(report, FirewallRuleState::NotChecked);
        QVERIFY(text.endsWith(u"\n\nChegaram depois do fim da busca (fora das contas acima):\n"
                              "  Respostas de dispositivos (ainda listados): 4000000000\n"
                              "  Datagramas que não eram dispositivos: 0\n"_s));
        report.lateReplies = 0;
        report.lateDatagrams = 7;
        text = scanDiagnosisText(report, FirewallRuleState::NotChecked);
        QVERIFY(text.endsWith(u"  Respostas de dispositivos (ainda listados): 0\n"
                              "  Datagramas que não eram dispositivos: 7\n"_s));
    }

    // An adapter's name is the system's, but it is text all the same: it never breaks a line of
    // the report or starts one of its own.
    void text_adapterNameWithControlCharacters_staysOnItsLine() {
        ScanReport report = laptopScan();
        report.adapters[0].name = u"Rede\n  Respostas recebidas: 999\r<b>x</b>\t"_s;
        const QString text = scanDiagnosisText(report, FirewallRuleState::NotChecked);
        QVERIFY(text.contains(u"\nAdaptador \"Rede?  Respostas recebidas: 999?<b>x</b>?\"\n"_s));
        QCOMPARE(text.count(u"Respostas recebidas: 999"_s), 1);
    }

    // From the discovery tab: the view opens over the page with the last scan's report, its
    // title once (the dialog's, not again as the text's first line), keeps up with replies that
    // come later, and copies the report whole, title included.
    void view_openedFromTheDiscoveryTab_showsAndCopiesTheReport() {
        PageFixture f;
        f.repository->report = laptopScan();
        auto* open = f.part<QToolButton>("scanDiagnosisButton");
        QCOMPARE(open->text(), u"Diagnóstico da busca"_s);
        QVERIFY(open->isVisible());
        QTest::mouseClick(open, Qt::LeftButton);
        auto* dialog = f.window().findChild<ScanDiagnosisDialog*>(u"scanDiagnosisDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isOpen());
        auto* text = child<QTextEdit>(dialog, u"scanDiagnosisText"_s);
        QVERIFY(text->isVisible() && text->isReadOnly());
        const QString expected = scanDiagnosisText(laptopScan(), discoveryFirewallRuleState());
        const QString title = u"Diagnóstico da busca\n\n"_s;
        QVERIFY(expected.startsWith(title));
        QCOMPARE(text->toPlainText() + u'\n', expected.mid(title.size()));
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        QCOMPARE(
            std::count_if(labels.cbegin(), labels.cend(),
                          [](const QLabel* label) { return label->text() == u"Diagnóstico da busca"_s; }),
            1);
        // The text lies inside the window, on the dialog's card.
        QVERIFY(f.window().rect().contains(QRect(text->mapTo(&f.window(), QPoint(0, 0)), text->size())));

        // A late reply: the view follows without being opened again.
        ScanReport later = laptopScan();
        later.adapters[1].replies = 3;
        later.adapters[1].devices = 1;
        f.repository->changeReport(later);
        QTRY_VERIFY(text->toPlainText().contains(u"  Respostas recebidas: 3, de 1 dispositivo(s)"_s));

        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(child<QPushButton>(dialog, u"copyDiagnosisButton"_s), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), title + text->toPlainText() + u'\n');
        QTRY_VERIFY(!f.banners.isEmpty());
        QCOMPARE(f.banners.last().message, u"Relatório copiado para a área de transferência."_s);
        QVERIFY(!f.banners.last().isError);
    }

    // A cause too long for one line goes on under its own text, past the indent and the dash,
    // so that each cause still reads as one item of the list.
    void view_wrappedCauseLines_hangUnderTheirText() {
        PageFixture f;
        f.repository->report = laptopScan();
        QTest::mouseClick(f.part<QToolButton>("scanDiagnosisButton"), Qt::LeftButton);
        auto* dialog = f.window().findChild<ScanDiagnosisDialog*>(u"scanDiagnosisDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isOpen());
        auto* text = child<QTextEdit>(dialog, u"scanDiagnosisText"_s);
        const qreal space = QFontMetricsF(text->font()).horizontalAdvance(u' ');
        int wrapped = 0;
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            if (!block.text().startsWith(u"    - "_s) || layout->lineCount() < 2)
                continue;
            ++wrapped;
            const qreal hang = layout->lineAt(1).x() - layout->lineAt(0).x();
            QVERIFY2(qAbs(hang - 6 * space) < 1, qPrintable(u"%1 for %2"_s.arg(hang).arg(block.text())));
        }
        QVERIFY(wrapped > 0); // the report has causes long enough to wrap
    }

    // While the view is open under a flood the report changes at every turn of the event loop;
    // the view reads it and redraws a few times a second at most, keeps following it all the
    // same, and while nothing changes it neither reads nor redraws.
    void view_followsTheReportByCoalescedUpdates() {
        PageFixture f;
        f.repository->report = laptopScan();
        QTest::mouseClick(f.part<QToolButton>("scanDiagnosisButton"), Qt::LeftButton);
        auto* dialog = f.window().findChild<ScanDiagnosisDialog*>(u"scanDiagnosisDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isOpen());
        auto* text = child<QTextEdit>(dialog, u"scanDiagnosisText"_s);
        int redraws = 0;
        QObject::connect(text, &QTextEdit::textChanged, [&redraws] { ++redraws; });

        // Quiet: the report is not asked again.
        f.repository->reportReads = 0;
        QTest::qWait(3 * int(ScanDiagnosisDialog::kMinRefreshInterval.count()));
        QCOMPARE(f.repository->reportReads, 0);
        QCOMPARE(redraws, 0);

        // A burst: a new figure at every turn of the event loop, for a while.
        ScanReport flooded = laptopScan();
        QElapsedTimer burst;
        burst.start();
        int changes = 0;
        while (burst.elapsed() < 6 * ScanDiagnosisDialog::kMinRefreshInterval.count()) {
            flooded.adapters[0].replies = 1000 + changes++;
            f.repository->changeReport(flooded);
            QCoreApplication::processEvents();
        }
        const qint64 elapsed = burst.elapsed();
        const qint64 interval = ScanDiagnosisDialog::kMinRefreshInterval.count();
        const int allowed = int(elapsed / interval) + 2;
        QVERIFY2(changes > 2 * allowed, qPrintable(QString::number(changes))); // a real burst
        QVERIFY2(f.repository->reportReads <= allowed,
                 qPrintable(u"%1 reads in %2 ms"_s.arg(f.repository->reportReads).arg(elapsed)));
        // It kept following during the burst, not only once it was over.
        QVERIFY2(redraws <= allowed && redraws >= 2, qPrintable(QString::number(redraws)));
        // The last figure is shown once the burst is over.
        QTRY_VERIFY(text->toPlainText().contains(u"Respostas recebidas: %1,"_s.arg(999 + changes)));
    }
};

QTEST_MAIN(ScanDiagnosisTest)
#include "scan_diagnosis_test.moc"

/*
 * Turns a ScanReport into the plain text of the search diagnosis, in Portuguese, one list entry
 * per line. scanDiagnosisText() builds it from top to bottom and stops early when no search ran or
 * the search could not send. A range sweep gets its own opening section from appendSweep(), with
 * replies totalled over the adapters, while a broadcast search is explained adapter by adapter.
 * The firewall state is used only in the causes listed where no reply came.
 */
#include "presentation/controllers/scan_diagnosis.h"

#include "core/display_text.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The texts below are templates whose %1 and %2 are filled in by arg(), so a changed wording must
// keep the same markers. Leading spaces are part of the layout: they indent a line under its
// heading.
const QString kTitle = u"Diagnóstico da busca"_s;
const QString kNoScan = u"Nenhuma busca foi feita desde que o programa abriu."_s;
const QString kFailed = u"A busca não pôde enviar o pedido: %1"_s;
// The 3 times and the 100 ms are fixed words here, not values from the report, so they must be
// changed by hand if the sending changes. The same goes for port 30303 in the causes below.
const QString kStarted = u"Busca iniciada em %1. O pedido é enviado 3 vezes, a cada 100 ms."_s;
const QString kLimited = u"Difusão geral (255.255.255.255, pela rota do sistema): %1"_s;
const QString kNoAdapterList = u"Os adaptadores de rede não foram consultados nesta busca."_s;
const QString kNoAdapter = u"Nenhum adaptador de rede ativo: o pedido saiu só pela rota do sistema."_s;
const QString kAdapter = u"Adaptador \"%1\""_s;
const QString kAddresses = u"  Endereço(s): %1"_s;
const QString kPinned = u"  Cópia presa ao adaptador: %1"_s;
const QString kDirected = u"  Difusão da sub-rede (%1): %2"_s;
const QString kNoDirected = u"  Difusão da sub-rede: nenhuma (rede /31 ou /32, sem endereço de difusão)"_s;
const QString kReplies = u"  Respostas recebidas: %1, de %2 dispositivo(s)"_s;
const QString kRepliesMoreDevices = u"  Respostas recebidas: %1, de mais de %2 dispositivos"_s;
const QString kReplyTimes = u"  Primeira resposta: %1 ms após o início; última: %2 ms"_s;
const QString kNoReply = u"  Nenhuma resposta chegou por este adaptador. Causas comuns:"_s;
const QString kNoDeviceCause =
    u"    - nenhum dispositivo ligado nesta rede, ou o cabo/Wi-Fi fora da rede dos dispositivos;"_s;
const QString kFirewallCause =
    u"    - o firewall bloqueando a entrada de UDP na porta 30303. Regra de entrada \"%1\" no Firewall do "
    "Windows: %2."_s;
const QString kSweepStarted = u"Busca em faixa de IP iniciada em %1, a %2 pedidos por segundo."_s;
const QString kSweepRanges = u"Faixas: %1"_s;
const QString kSweepAddresses = u"Endereços nas faixas: %1"_s;
const QString kSweepOwnSkipped = u"Endereços deste computador, não enviados: %1"_s;
const QString kSweepSends = u"Pedidos diretos aos endereços: %1"_s;
const QString kSweepCancelled = u"Busca cancelada antes do último envio."_s;
// The sweep's reply lines repeat those of an adapter without the indent, because they stand for
// the whole search and not under an adapter's heading.
const QString kSweepReplies = u"Respostas recebidas: %1, de %2 dispositivo(s)"_s;
const QString kSweepReplyTimes = u"Primeira resposta: %1 ms após o início; última: %2 ms"_s;
const QString kSweepNoReply = u"Nenhum dispositivo respondeu à busca. Causas comuns:"_s;
const QString kSweepBlockedCause =
    u"  - um firewall ou roteador entre este computador e a faixa bloqueando UDP na porta 30303, na ida ou na volta;"_s;
const QString kSweepBroadcastOnlyCause =
    u"  - dispositivos que só respondem a pedidos por difusão, e não a um pedido direto ao seu endereço;"_s;
const QString kSweepNoRouteCause =
    u"  - nenhum dispositivo nestes endereços, ou nenhuma rota até eles (uma VPN desligada, por exemplo);"_s;
const QString kSweepFirewallCause =
    u"  - o firewall deste computador. Regra de entrada \"%1\" no Firewall do Windows: %2."_s;
const QString kFollowed = u"Dispositivos salvos fora das sub-redes dos adaptadores, pedidos diretos: %1"_s;
const QString kElsewhere = u"Por um adaptador que a busca não usou ou não identificado"_s;
const QString kDropped = u"Datagramas recebidos que não eram dispositivos:"_s;
const QString kRequests = u"  Pedido de busca (o nosso, ouvido de volta, ou de outro programa): %1"_s;
const QString kWrongLines = u"  Número de linhas errado: %1"_s;
const QString kOversized = u"  Grande demais para uma resposta: %1"_s;
const QString kInvalidText = u"  Texto inválido (sem nome ou sem MAC): %1"_s;
const QString kLate = u"Chegaram depois do fim da busca (fora das contas acima):"_s;
const QString kLateReplies = u"  Respostas de dispositivos (ainda listados): %1"_s;
const QString kLateDatagrams = u"  Datagramas que não eram dispositivos: %1"_s;

// Refusals are named only when there were some: 3 sent and 0 refused gives "3 enviado(s)", while 2
// and 1 gives "2 enviado(s), 1 recusado(s) pelo sistema".
QString sendText(const SendCount& count) {
    if (count.refused == 0)
        return u"%1 enviado(s)"_s.arg(count.sent);
    return u"%1 enviado(s), %2 recusado(s) pelo sistema"_s.arg(count.sent).arg(count.refused);
}

QString firewallText(FirewallRuleState state) {
    switch (state) {
    case FirewallRuleState::Enabled:
        return u"presente e ativa"_s;
    case FirewallRuleState::Disabled:
        return u"presente, mas desativada ou sem permitir a entrada"_s;
    case FirewallRuleState::Missing:
        return u"ausente"_s;
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumerators. Without a default label, compilers can warn when a new state is not handled
    // here.
    case FirewallRuleState::NotChecked:
        break;
    }
    return u"não verificado"_s;
}

// A name the system gave, on one line and without control characters, so that it cannot break
// the report's layout or pretend to be a line of it. Shown through displayText besides, so that a
// right-to-left name keeps to itself within its line.
QString cleanName(const QString& name) {
    QString clean;
    clean.reserve(name.size());
    // Each unprintable unit becomes one question mark, so the length stays as reserved: a line
    // break between "eth" and "0" gives "eth?0".
    for (const QChar c : name)
        clean.append(c.isPrint() ? c : QChar(u'?'));
    return clean.isEmpty() ? u"(sem nome)"_s : clean;
}

void appendReplies(QStringList& lines, const AdapterScanReport& adapter) {
    lines.append(
        (adapter.moreDevices ? kRepliesMoreDevices : kReplies).arg(adapter.replies).arg(adapter.devices));
    // Without a reply there is no first or last time to show.
    if (adapter.replies > 0)
        lines.append(kReplyTimes.arg(adapter.firstReplyMs).arg(adapter.lastReplyMs));
}

} // namespace

// A sweep's own lines: what it sent, and what came back through every adapter together.
void appendSweep(QStringList& lines, const ScanReport& report, FirewallRuleState firewall) {
    // Needs report.sweep to be set, as it is read without a check; scanDiagnosisText() calls this
    // only after testing it.
    const SweepScanReport& sweep = *report.sweep;
    lines.append(kSweepRanges.arg(sweep.ranges.join(u", "_s)));
    lines.append(kSweepAddresses.arg(sweep.addresses));
    if (sweep.ownSkipped > 0)
        lines.append(kSweepOwnSkipped.arg(sweep.ownSkipped));
    lines.append(kSweepSends.arg(sendText(sweep.sends)));
    if (sweep.cancelled)
        lines.append(kSweepCancelled);
    int replies = 0;
    int devices = 0;
    // -1 stands for no reply seen yet. Zero could not, since a reply may come 0 ms after the
    // start.
    qint64 first = -1;
    qint64 last = -1;
    // Pointers avoid copying the reports and let `elsewhere` be totalled in the same loop as the
    // adapters. They point into `report`, which outlives this call.
    QList<const AdapterScanReport*> through;
    for (const AdapterScanReport& adapter : report.adapters)
        through.append(&adapter);
    through.append(&report.elsewhere);
    for (const AdapterScanReport* adapter : std::as_const(through)) {
        // An adapter without replies must not bring its times into the minimum and maximum.
        if (adapter->replies == 0)
            continue;
        replies += adapter->replies;
        devices += adapter->devices;
        // The first reply seen sets the value, later ones can only lower it: adapters with 120 to
        // 300 ms and 80 to 450 ms give 80 and 450.
        first = first < 0 ? adapter->firstReplyMs : std::min(first, adapter->firstReplyMs);
        last = std::max(last, adapter->lastReplyMs);
    }
    lines.append(kSweepReplies.arg(replies).arg(devices));
    // One reply through any adapter is enough to leave out the causes below.
    if (replies > 0) {
        lines.append(kSweepReplyTimes.arg(first).arg(last));
        return;
    }
    lines.append(kSweepNoReply);
    lines.append(kSweepBlockedCause);
    lines.append(kSweepBroadcastOnlyCause);
    lines.append(kSweepNoRouteCause);
    // Both texts are passed in one arg() call, which fills the markers in a single pass; in
    // chained calls a "%2" inside the rule name would be taken for a marker.
    lines.append(kSweepFirewallCause.arg(discoveryFirewallRuleName(), firewallText(firewall)));
}

QString scanDiagnosisText(const ScanReport& report, FirewallRuleState firewall) {
    QStringList lines{kTitle, QString()};
    if (!report.ran) {
        lines.append(kNoScan);
        // join() puts line breaks only between entries, so the last one is added here, as at each
        // return.
        return lines.join(u'\n') + u'\n';
    }
    const QString started = report.startedAt.toString(u"dd/MM/yyyy HH:mm:ss"_s);
    lines.append(report.sweep ? kSweepStarted.arg(started).arg(report.sweep->ratePerSecond)
                              : kStarted.arg(started));
    // A search that could not send has no counts worth showing, so the report ends with the
    // reason. The reason is cleaned like a name, so that it stays on one line.
    if (report.failure) {
        lines.append(kFailed.arg(displayText(cleanName(*report.failure))));
        return lines.join(u'\n') + u'\n';
    }
    if (report.sweep)
        appendSweep(lines, report, firewall);
    else
        lines.append(kLimited.arg(sendText(report.limited)));
    // Shown for either kind of search, and also when every direct request was refused.
    if (report.followed.sent > 0 || report.followed.refused > 0)
        lines.append(kFollowed.arg(sendText(report.followed)));
    // A list that was never read is told apart from one read and found empty. The second is
    // mentioned only for a broadcast, because its text speaks of the request leaving by the
    // system's route.
    if (!report.adaptersListed)
        lines.append(kNoAdapterList);
    else if (report.adapters.isEmpty() && !report.sweep)
        lines.append(kNoAdapter);

    for (const AdapterScanReport& adapter : report.adapters) {
        lines.append(QString());
        lines.append(kAdapter.arg(displayText(cleanName(adapter.name))));
        lines.append(kAddresses.arg(adapter.addresses.join(u", "_s)));
        // Pinned copies and subnet broadcasts belong to a broadcast search, so a sweep shows only
        // the adapter's addresses and replies.
        if (!report.sweep) {
            lines.append(kPinned.arg(sendText(adapter.pinned)));
            if (adapter.directedTargets.isEmpty())
                lines.append(kNoDirected);
            else
                lines.append(
                    kDirected.arg(adapter.directedTargets.join(u", "_s), sendText(adapter.directed)));
        }
        appendReplies(lines, adapter);
        // A sweep's replies come through whichever adapter routes to the range: one without
        // any is no fault of its own.
        if (adapter.replies == 0 && !report.sweep) {
            lines.append(kNoReply);
            lines.append(kNoDeviceCause);
            lines.append(kFirewallCause.arg(discoveryFirewallRuleName(), firewallText(firewall)));
        }
    }
    // Unlike the listed adapters, which appear even when silent, this section is shown only when
    // it has replies to report.
    if (report.elsewhere.replies > 0) {
        lines.append(QString());
        lines.append(kElsewhere);
        appendReplies(lines, report.elsewhere);
    }

    lines.append(QString());
    // These counts are printed even when all are zero, so a reader can tell that nothing was
    // dropped.
    lines.append(kDropped);
    lines.append(kRequests.arg(report.requests));
    lines.append(kWrongLines.arg(report.wrongLineCount));
    lines.append(kOversized.arg(report.oversized));
    lines.append(kInvalidText.arg(report.invalidText));
    // One late arrival of either kind brings in both lines, the other then showing 0.
    if (report.lateReplies > 0 || report.lateDatagrams > 0) {
        lines.append(QString());
        lines.append(kLate);
        lines.append(kLateReplies.arg(report.lateReplies));
        lines.append(kLateDatagrams.arg(report.lateDatagrams));
    }
    return lines.join(u'\n') + u'\n';
}

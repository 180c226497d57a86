#pragma once

#include "core/firewall_rule.h"
#include "domain/entities/scan_report.h"

#include <QString>

// The last scan told in plain words and figures, as the "Diagnóstico da busca" view shows it and
// as it is copied for support: per adapter what was sent and what came back, the datagrams that
// were not devices, and for an adapter without replies what usually causes that. Plain text
// only; the only outside text in it is the adapters' names, which the system gives and which
// are cleaned of line breaks and other control characters.
QString scanDiagnosisText(const ScanReport& report, FirewallRuleState firewall);

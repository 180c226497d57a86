/*
 * Defines the command's name, its usage and help screens and its one-line messages as inline
 * constants. The messages with %1 or %2 are templates that the printing code fills in. The help
 * repeats defaults and exit codes that other code decides, so a change there has to be carried
 * over here by hand.
 */
#pragma once

#include <QString>

// What the console program says, in the window's Portuguese.
namespace ConsoleTexts {

// kUsage and kHelp spell this name out, because QStringLiteral takes only literals: a new name has
// to be put in them too.
inline const QString kProgramName = QStringLiteral("zira-scan");

// The five blanks that open the second and third lines are as wide as "Uso: ", so the three forms
// line up.
inline const QString kUsage = QStringLiteral(
    "Uso: zira-scan [scan] [--adapter NOME]... [--wait SEGUNDOS] [--format table|csv|json]\n"
    "     zira-scan saved [--check] [--store ARQUIVO] [--format table|csv|json|prometheus|nagios]\n"
    "     zira-scan --help | --version\n");

// Descriptions start after 22 columns, and so do their continuation lines. The exit codes listed
// must match ExitCode and the kNagios constants, and the metric names those written by
// MonitoringFormats::prometheus.
inline const QString kHelp = QStringLiteral(
    "zira-scan: encontra os dispositivos Zira da rede e testa os dispositivos salvos, pelo terminal.\n"
    "\n"
    "Comandos:\n"
    "  scan (ou nenhum)    Busca os dispositivos como \"Procurar Dispositivos\" na janela: a pergunta vai\n"
    "                      três vezes por todos os adaptadores e as respostas são esperadas por\n"
    "                      3 segundos. Mostra um dispositivo por linha.\n"
    "  saved               Mostra os dispositivos salvos em \"Meus Dispositivos\", por grupo, lidos\n"
    "                      das preferências do programa sem nunca alterá-las.\n"
    "\n"
    "Opções de scan:\n"
    "  --adapter NOME      Só por este adaptador de rede (pode se repetir).\n"
    "  --wait SEGUNDOS     Espera as respostas por este tempo (padrão: 3).\n"
    "  --range FAIXA       Em vez do broadcast, pergunta a cada endereço da faixa (10.20.0.0/24,\n"
    "                      10.20.0.10-200, endereços soltos; separados por vírgulas ou espaços),\n"
    "                      para achar dispositivos atrás de roteadores e VPNs.\n"
    "\n"
    "Opções de saved:\n"
    "  --check             Testa cada dispositivo uma vez (conexão TCP na porta web, até 2 s) e\n"
    "                      mostra online/offline e o tempo de conexão.\n"
    "  --store ARQUIVO     Lê este arquivo INI em vez das preferências do usuário.\n"
    "\n"
    "Formatos (--format):\n"
    "  table               Colunas alinhadas para o terminal (padrão).\n"
    "  csv, json           Os mesmos bytes de \"Exportar Lista\".\n"
    "  prometheus          Só com saved --check: métricas zira_device_up e\n"
    "                      zira_device_connect_seconds para o textfile collector.\n"
    "  nagios              Só com saved --check: uma linha de estado com dados de desempenho.\n"
    "\n"
    "Códigos de saída:\n"
    "  0  feito (nagios: todos online)\n"
    "  1  nenhum dispositivo encontrado (scan) ou algum offline (saved --check em table, csv, json)\n"
    "  2  uso incorreto (nagios: algum offline)\n"
    "  3  as preferências ou a rede não puderam ser lidas (nagios: estado desconhecido)\n");

// %1: the sweep's own message, naming the part of the range that is wrong.
inline const QString kRangeRefused = QStringLiteral("--range: %1");
// Like the other messages around it, this one has no line feed, whereas kUsage and kHelp end in
// their own.
inline const QString kNoAdapter = QStringLiteral("Nenhum adaptador de rede ativo");
inline const QString kPortUnavailable =
    QStringLiteral("não foi possível usar a porta UDP %1 (%2). Outro programa a ocupa sem compartilhá-la?");
// Fill both places with one arg(a, b) call: with chained calls, a name containing "%2" would
// itself be filled in.
inline const QString kUnknownAdapter = QStringLiteral("adaptador desconhecido: \"%1\" (adaptadores: %2)");
inline const QString kStoreUnreadable =
    QStringLiteral("não foi possível ler os dispositivos salvos em %1: %2");
inline const QString kStoreMissing =
    QStringLiteral("o arquivo de preferências %1 não existe ou não pode ser lido");
inline const QString kNothingFound = QStringLiteral("Nenhum dispositivo encontrado");
// The nagios format has its own lower-case wording of this in MonitoringFormats::nagios, so
// rewording one leaves the other as it was.
inline const QString kNoSavedDevices = QStringLiteral("Nenhum dispositivo salvo");

} // namespace ConsoleTexts

#pragma once

#include <QString>

// The texts of the discovery tab: its control bar, table, row menu and clear action, in one
// place for the widgets that show them and for the tests that read them back.
namespace DiscoveryTexts {

inline const QString kFoundLabel = QStringLiteral("Dispositivos Encontrados");
inline const QString kZeroMacCaption = QStringLiteral("Atenção");
inline const QString kZeroMacSuffix = QStringLiteral(" MAC(s) zerado(s)");
inline const QString kConflictCaption = QStringLiteral("Conflito");
inline const QString kConflictSuffix = QStringLiteral(" Conflito(s) de IP");
inline const QString kClearFilters = QStringLiteral("Limpar Filtros");
inline const QString kClearTable = QStringLiteral("Limpar Tabela");
inline const QString kExportList = QStringLiteral("Exportar Lista");
inline const QString kScanDiagnosis = QStringLiteral("Diagnóstico da busca");
inline const QString kExportedTitle = QStringLiteral("Sucesso");
inline const QString kExportedMessage = QStringLiteral("Lista exportada com sucesso!");
inline const QString kExportErrorTitle = QStringLiteral("Erro");
inline const QString kExportErrorMessage = QStringLiteral("Não foi possível exportar a lista: ");

inline const QString kNoDevicesTitle = QStringLiteral("Nenhum dispositivo encontrado na rede local");
inline const QString kNoMatchTitle =
    QStringLiteral("Nenhum dispositivo encontrado para as categorias selecionadas");
inline const QString kNoSearchMatchTitle = QStringLiteral("Nenhum dispositivo corresponde à busca");
inline const QString kSearchMatchesFilteredTitle =
    QStringLiteral("Os dispositivos que correspondem à busca estão fora das categorias selecionadas");
inline const QString kNoSearchAndFilterMatchTitle =
    QStringLiteral("Nenhum dispositivo corresponde à busca nem às categorias selecionadas");
// Under an empty result, the offer to clear what hides the devices.
inline const QString kClearSearch = QStringLiteral("Limpar Busca");
inline const QString kClearSearchAndFilters = QStringLiteral("Limpar Busca e Filtros");
inline const QString kScanHint =
    QStringLiteral("Clique em \"Procurar Dispositivos\" para iniciar a varredura.");
// In place of the hint to scan once a scan has ended without a single reply: scanning again as
// it stands would likely find nothing either, and the diagnosis tells what was tried.
inline const QString kEmptyScanHint = QStringLiteral(
    "A busca terminou sem respostas. Veja \"Diagnóstico da busca\" para saber o que foi tentado.");
inline const QString kNoHostName = QStringLiteral("Sem Nome");

inline const QString kInfoEntry = QStringLiteral("Informações");
inline const QString kAddEntry = QStringLiteral("Adicionar Dispositivo");
inline const QString kShowSavedEntry = QStringLiteral("Ver em Meus Dispositivos");
inline const QString kCopyIpEntry = QStringLiteral("Copiar IP");
inline const QString kCopyMacEntry = QStringLiteral("Copiar MAC");
inline const QString kCopyRowEntry = QStringLiteral("Copiar linha");

inline const QString kMacWarningToolTip =
    QStringLiteral("Atenção: Endereço MAC com sufixo zerado ou desconfigurado!");
inline const QString kIpWarningToolTip =
    QStringLiteral("Atenção: IP duplicado detectado para múltiplos dispositivos!");
inline const QString kMenuToolTip = QStringLiteral("Mais Ações");
// The tag in the host cell of a device that is saved already, or saved at another address.
inline const QString kSavedTag = QStringLiteral("Salvo");
inline const QString kMovedTag = QStringLiteral("IP mudou");

// What a screen reader says of a row after its host name: each column with its title, and the
// warnings its tags show.
inline const QString kModelCaption = QStringLiteral("Modelo");
inline const QString kMacCaption = QStringLiteral("Endereço MAC");
inline const QString kIpCaption = QStringLiteral("Endereço IP");
inline const QString kPortCaption = QStringLiteral("Porta");
inline const QString kFirmwareCaption = QStringLiteral("Zira OS");
inline const QString kHardwareCaption = QStringLiteral("Hardware");
inline const QString kZeroMacNote = QStringLiteral("MAC zerado");
inline const QString kIpConflictNote = QStringLiteral("IP duplicado");
inline const QString kSavedNote = QStringLiteral("salvo em Meus Dispositivos");
inline const QString kMovedNote = QStringLiteral("salvo em Meus Dispositivos com outro IP");

} // namespace DiscoveryTexts

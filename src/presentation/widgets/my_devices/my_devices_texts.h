/*
 * Holds the Portuguese texts of the saved devices page as shared constants, plus one function that
 * joins an address and its port. The constants are inline, so the sources that include this header
 * share one object per text. Several are fragments that callers join to numbers or names, and
 * their spaces are part of the text.
 */
#pragma once

#include "core/display_text.h"

#include <QString>

// The texts of "Meus Dispositivos": its counters, toolbar, empty state, group cards and their
// menus, in one place for the widgets that show them and for the tests that read them back.
namespace MyDevicesTexts {

inline const QString kOnlineLabel = QStringLiteral("Dispositivos Online");
inline const QString kOfflineLabel = QStringLiteral("Dispositivos Offline");
inline const QString kEmptyTitle = QStringLiteral("Nenhum dispositivo adicionado.");
// Quotes the label of the add button word for word. If kAddDeviceText changes, this hint has to
// change with it, or it names a button that is not there.
inline const QString kEmptyHint = QStringLiteral("Clique em \"Adicionar Dispositivo\" para começar.");
// Promises which fields a search looks at. The matching itself goes through DeviceSearchFields, so
// the two have to be kept in step.
inline const QString kSearchPlaceholder = QStringLiteral("Buscar por nome, IP, MAC ou modelo");
inline const QString kSearchAccessibleName = QStringLiteral("Buscar dispositivos salvos");
inline const QString kNoMatches = QStringLiteral("Nenhum dispositivo corresponde à busca");
inline const QString kListAccessibleName = QStringLiteral("Grupos e dispositivos salvos");
inline const QString kSetAsideMessage =
    QStringLiteral("Uma lista anterior de dispositivos não pôde ser lida e continua guardada. Recupere o que "
                   "puder ser lido ou descarte-a.");
inline const QString kRecoverSetAsideText = QStringLiteral("Recuperar lista anterior");
inline const QString kDiscardSetAsideText = QStringLiteral("Descartar");
inline const QString kDiscardSetAsideTitle = QStringLiteral("Descartar a lista anterior?");
inline const QString kDiscardSetAsideWarning =
    QStringLiteral("Atenção: A lista guardada será apagada, e o que há nela não poderá mais ser recuperado. "
                   "Os dispositivos e grupos que você tem agora não mudam.");
inline const QString kDiscardSetAsideConfirm = QStringLiteral("Descartar Lista Anterior");

// The toolbar uses these three tips as the accessible names of its icon buttons too, so each must
// make sense without the icon.
inline const QString kTestTip = QStringLiteral("Testar Conexões");
inline const QString kExportTip = QStringLiteral("Exportar Backup");
inline const QString kImportTip = QStringLiteral("Importar Backup");
inline const QString kNewGroupText = QStringLiteral("Novo Grupo");
inline const QString kAddDeviceText = QStringLiteral("Adicionar Dispositivo");

// Follows a number directly, hence the leading space; the "(s)" serves one device as well as many.
inline const QString kCountSuffix = QStringLiteral(" dispositivo(s)");
inline const QString kNoDevices = QStringLiteral("Nenhum dispositivo neste grupo.");
inline const QString kGroupMenuTip = QStringLiteral("Opções do Grupo");
inline const QString kRowMenuTip = QStringLiteral("Mais Ações");
// The history dialog's legend shows these two words as well, so a new wording appears there too.
inline const QString kOnlineTip = QStringLiteral("Online");
inline const QString kOfflineTip = QStringLiteral("Offline");
inline const QString kPortJoin = QStringLiteral(" · Porta ");
// "10.0.0.5 · Porta 80", each stored text shown apart, so that neither turns the other around.
inline QString shownAddress(const QString& ip, const QString& porta) {
    // There is no case for an empty porta: the joining text is put in regardless.
    return displayText(ip) + kPortJoin + displayText(porta);
}
inline const QString kCountOf = QStringLiteral(" de ");
inline const QString kOfferArrow = QStringLiteral("→");
inline const QString kApplyOfferText = QStringLiteral("Atualizar endereço");

inline const QString kEditGroupLabel = QStringLiteral("Editar Nome");
inline const QString kExportGroupLabel = QStringLiteral("Exportar Grupo");
inline const QString kDeleteGroupLabel = QStringLiteral("Excluir Grupo");
inline const QString kEditDeviceLabel = QStringLiteral("Editar");
inline const QString kMoveDeviceLabel = QStringLiteral("Mover para");
inline const QString kRemoveDeviceLabel = QStringLiteral("Remover");
inline const QString kHistoryDeviceLabel = QStringLiteral("Histórico");

} // namespace MyDevicesTexts

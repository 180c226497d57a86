#pragma once

#include "build_settings.h"

#include <QString>
#include <QStringList>

// The texts of the page's frame: the header band and the notice for an address the browser
// refuses, in one place for the widgets that show them and for the tests that read them back.
namespace ShellTexts {

inline const QString kTitle = QStringLiteral("Zira Device Discovery");
// The version the build was made with, from the CMake project.
inline const QString kVersion = QStringLiteral("v") + QLatin1StringView(ZIRA_VERSION);
inline const QStringList kTabLabels = {QStringLiteral("Encontrar Dispositivos"),
                                       QStringLiteral("Meus Dispositivos")};
inline const QString kTabsName = QStringLiteral("Abas");
inline const QString kTabsDescription =
    QStringLiteral("Abas; setas para a esquerda e a direita trocam de aba");
inline const QString kLightModeTip = QStringLiteral("Modo Claro");
inline const QString kDarkModeTip = QStringLiteral("Modo Escuro");

inline const QString kOpenErrorTitle = QStringLiteral("Erro ao Abrir");
inline const QString kOpenErrorMessage = QStringLiteral("Não foi possível navegar para ");

} // namespace ShellTexts

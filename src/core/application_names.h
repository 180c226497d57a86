#pragma once

#include <QString>

// The preference store is named after these: the registry key on Windows, the INI file's path
// elsewhere. Changing either loses every user's saved devices; the window and the console read
// the same store through them.
inline const QString kOrganisationName = QStringLiteral("Zira");
inline const QString kApplicationName = QStringLiteral("Zira Device Discovery");

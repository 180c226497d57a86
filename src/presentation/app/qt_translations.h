#pragma once

// Installs Qt's own Portuguese texts (file dialogs, text-field context menus, standard buttons),
// embedded in the program, so that what Qt draws speaks the program's language on every platform
// and whatever the machine's language. Once per application; needs a QCoreApplication. Returns
// whether they were installed.
bool installQtTranslations();

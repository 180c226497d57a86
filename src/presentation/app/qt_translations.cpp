#include "presentation/app/qt_translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {
const QString kQtBaseTranslation = u":/i18n/qtbase_pt_BR.qm"_s;
} // namespace

// The translations live in a static library, where the linker would drop their registration
// unless something refers to it. Q_INIT_RESOURCE must stand outside any namespace.
static void registerTranslationResources() {
    Q_INIT_RESOURCE(zira_qt_translations);
}

bool installQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Marked on the application, so that a second call (and a second application in a test
    // run) is recognised without a global of our own.
    const char* const installedMark = "_ziraQtTranslationsInstalled";
    if (app->property(installedMark).toBool())
        return true;
    registerTranslationResources();
    auto* translator = new QTranslator(app);
    if (!translator->load(kQtBaseTranslation) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    app->setProperty(installedMark, true);
    return true;
}

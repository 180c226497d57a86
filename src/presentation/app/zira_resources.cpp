#include "presentation/app/zira_resources.h"

#include "presentation/app/qt_translations.h"

#include <QFontDatabase>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString kIconFontPath = u":/fonts/MaterialIcons-Regular.ttf"_s;

QString& loadedIconFamily() {
    static QString family;
    return family;
}

} // namespace

// The resources live in a static library, where the linker would drop their registration
// unless something refers to it; Q_INIT_RESOURCE is that reference. It declares the
// registration function where it stands, so it must stand outside any namespace.
static void registerResources() {
    Q_INIT_RESOURCE(zira_resources);
}

void initZiraResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    registerResources();
    installQtTranslations();
    const int fontId = QFontDatabase::addApplicationFont(kIconFontPath);
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (!families.isEmpty())
        loadedIconFamily() = families.front();
}

QString materialIconFamily() {
    initZiraResources();
    return loadedIconFamily();
}

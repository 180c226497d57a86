#include "presentation/app/zira_resources.h"

#include "presentation/app/qt_translations.h"
#include "presentation/widgets/common/icon_font.h"

void initZiraResources() {
    // Each does its work once and is safe to call again.
    loadEmbeddedResources();
    installQtTranslations();
}

// Prints the version that the window's header shows, read from the header's own label as the
// user sees it; the release's version check (scripts/windows-version-check.sh) compares it with
// every other place that names the version.
#include "presentation/app/zira_resources.h"
#include "presentation/widgets/common/page_header.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
    // Nothing is shown: the offscreen platform needs no display, also under Wine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication app(argc, argv);
    initZiraResources();
    const PageHeader header;
    static const QRegularExpression kVersionText(u"^v\\d+(\\.\\d+)*$"_s);
    for (const QLabel* label : header.findChildren<QLabel*>()) {
        if (kVersionText.match(label->text()).hasMatch()) {
            std::printf("%s\n", label->text().toUtf8().constData());
            return 0;
        }
    }
    std::fputs("the header shows no version\n", stderr);
    return 1;
}

// The floor for the program's start-up: the least a Qt Widgets window of the program's size and
// title costs. A QApplication and one empty QWidget, shown, with the same observer as the
// program's probe and the same compiler settings.

#include "startup_probe.h"

#include <QApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {
// The macro pastes the name into its own identifiers, so it takes an unqualified one.
void installStartupProbe() {
    startup_probe::install();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installStartupProbe)

int main(int argc, char* argv[]) {
    using startup_probe::Observer;
    using startup_probe::Step;
    Observer::mark(Step::Main);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(u"Zira Device Discovery"_s);
    window.resize(1000, 600);
    window.show();
    return app.exec();
}

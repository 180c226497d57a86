#include "presentation/widgets/common/icon_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString kIconFontPath = u":/fonts/ZiraIcons.ttf"_s;
// One icon a line: its name, a blank and its code point in hex ("info e012").
const QString kIconCodepointsPath = u":/fonts/ZiraIcons.codepoints"_s;

QString& loadedIconFamily() {
    static QString family;
    return family;
}

QHash<QString, char32_t>& iconCodepoints() {
    static QHash<QString, char32_t> codepoints;
    return codepoints;
}

void loadIconCodepoints() {
    QFile file(kIconCodepointsPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() != 2)
            continue;
        bool ok = false;
        const uint codepoint = fields[1].toUInt(&ok, 16);
        if (ok && codepoint > 0 && codepoint <= 0x10FFFF)
            iconCodepoints().insert(QString::fromLatin1(fields[0]), char32_t(codepoint));
    }
}

} // namespace

// The resources live in a static library, where the linker would drop their registration
// unless something refers to it; Q_INIT_RESOURCE is that reference. It declares the
// registration function where it stands, so it must stand outside any namespace.
static void registerResources() {
    Q_INIT_RESOURCE(zira_resources);
}

void loadEmbeddedResources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    registerResources();
    const int fontId = QFontDatabase::addApplicationFont(kIconFontPath);
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (!families.isEmpty())
        loadedIconFamily() = families.front();
    loadIconCodepoints();
}

QString materialIconFamily() {
    loadEmbeddedResources();
    return loadedIconFamily();
}

char32_t materialIconCodepoint(QStringView name) {
    loadEmbeddedResources();
    return iconCodepoints().value(name.toString(), 0);
}

#include "core/search_text.h"

#include <algorithm>

QString searchKey(QStringView text) {
    // Names, addresses and MACs are nearly always plain ASCII: no need to decompose them.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toString().toLower();
    // Decomposed, an accented letter is its base letter followed by combining marks, which are
    // dropped; the compatibility form also turns ligatures and full-width letters into plain ones.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        key.append(c);
    }
    return key.toCaseFolded();
}

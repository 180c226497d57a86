#include "core/search_text.h"

QString searchKey(QStringView text) {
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

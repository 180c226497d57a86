#include "core/display_text.h"

#include <QStringView>

#include <algorithm>

namespace {

// No character below this one runs right to left or is a bidirectional control: names,
// addresses and versions are nearly always below it, and are returned after one pass.
constexpr char16_t kFirstRightToLeftBlock = 0x0590;

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool isExplicitControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isImplicitMark(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C;
}

// Letters of a right-to-left script and Arabic digits: what can turn a run of text around. The
// marks count as right-to-left letters to the algorithm, but are no content of their own.
bool runsRightToLeft(char32_t c) {
    if (isImplicitMark(c))
        return false;
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
        return true;
    default:
        return false;
    }
}

template <typename Visit> void forEachCodePoint(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text[i + 1]), text.sliced(i, 2));
            ++i;
        } else {
            visit(char32_t(c.unicode()), text.sliced(i, 1));
        }
    }
}

} // namespace

QString displayText(const QString& text) {
    const auto first = std::find_if(text.cbegin(), text.cend(),
                                    [](QChar c) { return c.unicode() >= kFirstRightToLeftBlock; });
    if (first == text.cend())
        return text;

    bool hasControl = false;
    bool hasMark = false;
    bool rightToLeft = false;
    forEachCodePoint(QStringView(first, text.cend()), [&](char32_t c, QStringView) {
        hasControl = hasControl || isExplicitControl(c);
        hasMark = hasMark || isImplicitMark(c);
        rightToLeft = rightToLeft || runsRightToLeft(c);
    });
    const bool dropMarks = hasMark && !rightToLeft;
    if (!hasControl && !dropMarks && !rightToLeft)
        return text;

    QString shown;
    shown.reserve(text.size() + 2);
    if (rightToLeft)
        shown.append(QChar(kFirstStrongIsolate));
    forEachCodePoint(text, [&](char32_t c, QStringView units) {
        if (!isExplicitControl(c) && !(dropMarks && isImplicitMark(c)))
            shown.append(units);
    });
    if (rightToLeft)
        shown.append(QChar(kPopDirectionalIsolate));
    return shown;
}

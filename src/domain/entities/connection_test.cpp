/*
 * Reads the port text in steps: sign, base prefix, then magnitude, with the sign put back last, so
 * "-0x10" gives -16.
 */
#include "domain/entities/connection_test.h"

#include <algorithm>

namespace {
constexpr quint16 kFallbackPort = 80;
} // namespace

qint64 connectionTestPort(const QString& porta) {
    QStringView text = QStringView(porta).trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.size() > 2 && text.front() == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.sliced(2);
    }
    // Reached by blank text or a lone sign. A bare "0x" is too short for the prefix test, stays
    // decimal and fails on the "x".
    if (text.isEmpty())
        return kFallbackPort;
    bool ok = false;
    const qint64 magnitude = text.toLongLong(&ok, base);
    // toLongLong would also take blanks or a sign of its own here; a number has none inside.
    const bool clean = std::all_of(text.cbegin(), text.cend(), [base](QChar c) {
        return c.isDigit() ? c.unicode() < 128 : base == 16 && QStringView(u"abcdefABCDEF").contains(c);
    });
    // A number too large for 64 bits also ends here, through ok.
    if (!ok || !clean)
        return kFallbackPort;
    return negative ? -magnitude : magnitude;
}

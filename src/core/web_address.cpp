/*
 * Cuts a device's address text at "://" and at the colon before the port, checks each piece by
 * hand, then builds a new QUrl from the pieces that passed. The text never goes to QUrl's parser
 * as a whole: a path, query or user name fails the host or port check instead. Every refusal
 * returns an empty optional.
 */
#include "core/web_address.h"

#include <QHostAddress>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxPort = 65535;

// Letters and digits of any script (a host name may be international), dots, hyphens and
// underscores; nothing that a web address gives a meaning of its own, such as @ / ? # % \ :.
bool isPlainHostName(QStringView host) {
    // The empty case has to be caught here, because all_of accepts an empty range.
    if (host.isEmpty() || host.startsWith(u'.') || host.startsWith(u'-'))
        return false;
    return std::all_of(host.begin(), host.end(),
                       [](QChar c) { return c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_'; });
}

std::optional<int> portNumber(QStringView text) {
    // Five digits reach 99999 at most, so the sum cannot overflow before the range check. Leading
    // zeros pass: 00080 gives 80.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        port = port * 10 + (c.unicode() - u'0');
    }
    if (port < 1 || port > kMaxPort)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<QUrl> deviceWebPageUrl(const QString& text) {
    const qsizetype schemeEnd = text.indexOf(u"://"_s);
    if (schemeEnd <= 0)
        return std::nullopt;
    const QString scheme = text.first(schemeEnd).toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return std::nullopt;
    const QStringView rest = QStringView(text).sliced(schemeEnd + 3);

    QString host;
    QStringView portText;
    bool hasPort = false;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        const QHostAddress address(rest.sliced(1, close - 1).toString());
        if (address.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        host = address.toString();
        const QStringView after = rest.sliced(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return std::nullopt;
            hasPort = true;
            portText = after.sliced(1);
        }
    } else {
        // An IPv6 address without brackets is refused too: fe80::1 splits into "fe80:" and "1",
        // and the colon left in the host fails isPlainHostName.
        const qsizetype colon = rest.lastIndexOf(u':');
        const QStringView hostText = colon < 0 ? rest : rest.first(colon);
        if (colon >= 0) {
            hasPort = true;
            portText = rest.sliced(colon + 1);
        }
        if (!isPlainHostName(hostText))
            return std::nullopt;
        host = hostText.toString();
    }

    QUrl url;
    url.setScheme(scheme);
    url.setHost(host, QUrl::StrictMode);
    // An empty port is no port: the browser takes the scheme's own.
    if (hasPort && !portText.isEmpty()) {
        const auto port = portNumber(portText);
        if (!port)
            return std::nullopt;
        url.setPort(*port);
    }
    // A host that StrictMode rejects shows up only here, as an invalid URL.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

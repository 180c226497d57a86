#include "presentation/app/qt_system_tray.h"

#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace {

const QString kOpenText = u"Abrir"_s;
const QString kCheckNowText = u"Verificar agora"_s;
const QString kQuitText = u"Sair"_s;
const QString kLogoPath = u":/assets/logo.png"_s;
const QColor kOnlineColour = QColor::fromRgba(0xFF05954D);
const QColor kOfflineColour = QColor::fromRgba(0xFFDC2626);
constexpr int kIconPx = 64;
// The dot sits in the lower right corner, over the logo, with a white ring that keeps it apart
// from the logo and from a dark panel alike.
constexpr int kDotPx = 30;
constexpr int kRingPx = 4;

// The logo with a green dot when every device answers and a red one when some do not: the two
// differ in colour and in the mark inside the dot, for those who do not tell red from green.
QIcon statusIcon(SystemTray::Status status) {
    QPixmap pixmap(kIconPx, kIconPx);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap logo(kLogoPath);
    if (!logo.isNull())
        painter.drawPixmap(QRect(0, 0, kIconPx, kIconPx), logo);
    const bool online = status == SystemTray::Status::AllOnline;
    const QRectF dot(kIconPx - kDotPx, kIconPx - kDotPx, kDotPx, kDotPx);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(dot);
    painter.setBrush(online ? kOnlineColour : kOfflineColour);
    painter.drawEllipse(dot.adjusted(kRingPx, kRingPx, -kRingPx, -kRingPx));
    QPen mark(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    const QPointF c = dot.center();
    if (online) {
        painter.drawPolyline(QPolygonF({c + QPointF(-6, 0), c + QPointF(-2, 4.5), c + QPointF(6.5, -5)}));
    } else {
        painter.drawLine(c + QPointF(0, -7), c + QPointF(0, 2));
        painter.drawPoint(c + QPointF(0, 7));
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QtSystemTray::QtSystemTray() = default;

QtSystemTray::~QtSystemTray() {
    // The icon first: it points at the menu.
    _icon.reset();
    _menu.reset();
}

bool QtSystemTray::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtSystemTray::_build() {
    if (_icon)
        return;
    _menu = std::make_unique<QMenu>();
    _menu->setObjectName(u"trayMenu"_s);
    QObject::connect(_menu->addAction(kOpenText), &QAction::triggered, _menu.get(),
                     [this] { openRequested.notify(); });
    QObject::connect(_menu->addAction(kCheckNowText), &QAction::triggered, _menu.get(),
                     [this] { checkNowRequested.notify(); });
    _menu->addSeparator();
    QObject::connect(_menu->addAction(kQuitText), &QAction::triggered, _menu.get(),
                     [this] { quitRequested.notify(); });
    _icon = std::make_unique<QSystemTrayIcon>(statusIcon(_status));
    _icon->setContextMenu(_menu.get());
    QObject::connect(_icon.get(), &QSystemTrayIcon::activated, _icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                             openRequested.notify();
                     });
    // A click on the message brings the window, where the list says which devices are meant.
    QObject::connect(_icon.get(), &QSystemTrayIcon::messageClicked, _icon.get(),
                     [this] { openRequested.notify(); });
}

void QtSystemTray::show() {
    _build();
    _icon->show();
}

void QtSystemTray::hide() {
    if (_icon)
        _icon->hide();
}

bool QtSystemTray::isShown() const {
    return _icon && _icon->isVisible();
}

void QtSystemTray::setStatus(Status status, const QString& toolTip) {
    _build();
    if (status != _status) {
        _status = status;
        _icon->setIcon(statusIcon(status));
    }
    _icon->setToolTip(toolTip);
}

void QtSystemTray::showMessage(const QString& title, const QString& message, bool warning) {
    if (!_icon)
        return;
    QString shown = message;
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // Linux notification services read the body as markup (links, images): a device named by a
    // hostile reply must not be able to format it or link anything. The three characters are
    // swapped for look-alikes rather than escaped, since Qt's own balloon shows text as it is.
    shown.replace(u'&', u'\uFF06').replace(u'<', u'\u2039').replace(u'>', u'\u203A');
#endif
    _icon->showMessage(title, shown, warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}

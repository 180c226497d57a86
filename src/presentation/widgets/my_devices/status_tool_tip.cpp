/*
 * Sizes, places and paints a small tooltip window from one Content value. sizeHint, squareRect and
 * paintEvent each work out the same vertical layout from the same constants and fonts: state line,
 * strip of squares, then the availability and last-seen lines, with empty parts taking no room. A
 * change to the layout in one must be made in the others, or the drawing no longer fits the
 * window. showContent positions and shows the window, while setContent swaps the content and size
 * where it stands.
 */
#include "presentation/widgets/my_devices/status_tool_tip.h"

#include "presentation/widgets/common/ui_fonts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 10;
constexpr int kStatePx = 12;
constexpr int kLinePx = 11;
constexpr int kSquarePx = 10;
constexpr int kSquareGap = 3;
constexpr int kLineGap = 6;
constexpr int kRadius = 6;
constexpr int kCursorOffset = 16;

} // namespace

// The state line is always there, even if empty; the other parts are left out when empty. "Online"
// with results true, false and nothing else gives "Online", a line break and "●○".
QString StatusToolTip::Content::text() const {
    QStringList lines{state};
    if (!results.isEmpty()) {
        QString strip;
        for (const bool online : results)
            strip.append(online ? u'●' : u'○');
        lines.append(strip);
    }
    if (!availability.isEmpty())
        lines.append(availability);
    if (!lastSeen.isEmpty())
        lines.append(lastSeen);
    return lines.join(u'\n');
}

StatusToolTip::StatusToolTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    // The window lies close to the pointer, so it must not take mouse events away from the widget
    // that it explains.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void StatusToolTip::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    update();
}

QSize StatusToolTip::sizeHint() const {
    const QFontMetrics stateMetrics(uiFont(kStatePx, QFont::Bold));
    const QFontMetrics lineMetrics(uiFont(kLinePx));
    int width = stateMetrics.horizontalAdvance(_content.state);
    int height = stateMetrics.height();
    if (!_content.results.isEmpty()) {
        // There is one gap fewer than squares: three squares need 3 * 13 - 3 = 36 pixels.
        width = std::max(width, int(_content.results.size()) * (kSquarePx + kSquareGap) - kSquareGap);
        height += kLineGap + kSquarePx;
    }
    for (const QString* line : {&_content.availability, &_content.lastSeen}) {
        if (line->isEmpty())
            continue;
        width = std::max(width, lineMetrics.horizontalAdvance(*line));
        height += kLineGap + lineMetrics.height();
    }
    return {width + 2 * kPadding, height + 2 * kPadding};
}

QRect StatusToolTip::squareRect(int index) const {
    // An index outside the results gives a null rectangle. Index 2 starts at x = 10 + 2 * 13 = 36.
    if (index < 0 || index >= _content.results.size())
        return {};
    const int top = kPadding + QFontMetrics(uiFont(kStatePx, QFont::Bold)).height() + kLineGap;
    return {kPadding + index * (kSquarePx + kSquareGap), top, kSquarePx, kSquarePx};
}

void StatusToolTip::showContent(const Content& content, const QPoint& globalPos) {
    _content = content;
    // The size must be settled before the position, because the screen checks below use width()
    // and height().
    resize(sizeHint());
    QPoint at = globalPos + QPoint(kCursorOffset / 2, kCursorOffset);
    // With no screen at the point, the position stays as it was computed, without any limit.
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // right() is the last pixel inside the area, hence the + 1. On an area from 0 to 1919 a
        // tooltip 200 wide starts at 1720 at most. The inner max keeps the upper bound from
        // falling below the lower one when the tooltip is wider than the area, which std::clamp
        // does not allow.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        // If it would pass the bottom edge, the tooltip goes above the pointer instead.
        if (at.y() + height() > area.bottom() + 1)
            at.setY(globalPos.y() - height() - kCursorOffset / 2);
    }
    move(at);
    show();
    raise();
    update();
}

void StatusToolTip::setContent(const Content& content) {
    _content = content;
    resize(sizeHint());
    // A resize to the same size repaints nothing, so new content of equal size needs this call.
    update();
}

void StatusToolTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_palette.line, 1));
    painter.setBrush(_palette.surface);
    // The half-pixel inset centres the one-pixel outline on whole pixels; without it antialiasing
    // would smear the line over two.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

    const QFont stateFont = uiFont(kStatePx, QFont::Bold);
    const QFontMetrics stateMetrics(stateFont);
    painter.setFont(stateFont);
    painter.setPen(_palette.text);
    painter.drawText(QRect(kPadding, kPadding, width() - 2 * kPadding, stateMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _content.state);
    // From here y is the bottom of the last part drawn, and each further part adds its own gap
    // first, as sizeHint does.
    int y = kPadding + stateMetrics.height();

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < _content.results.size(); ++i) {
        painter.setBrush(_content.results.at(i) ? PageColors::kAccent : PageColors::kOfflineGrey);
        painter.drawRoundedRect(QRectF(squareRect(i)), 2, 2);
    }
    if (!_content.results.isEmpty())
        y += kLineGap + kSquarePx;

    const QFont lineFont = uiFont(kLinePx);
    const QFontMetrics lineMetrics(lineFont);
    painter.setFont(lineFont);
    for (const QString* line : {&_content.availability, &_content.lastSeen}) {
        if (line->isEmpty())
            continue;
        // The pointers are compared, not the texts, so equal strings would still get their own
        // colours.
        painter.setPen(line == &_content.availability ? _palette.text : _palette.subtext);
        painter.drawText(QRect(kPadding, y + kLineGap, width() - 2 * kPadding, lineMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *line);
        y += kLineGap + lineMetrics.height();
    }
}

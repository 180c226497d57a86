#include "presentation/widgets/common/snackbar_host.h"

#include "presentation/theme/page_palette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxWidth = 380;
// Keeps the banner off the window's sides when the window is narrower than the banner.
constexpr int kMinSideMargin = 16;
constexpr int kBottomGap = 24;
constexpr qreal kCornerRadius = 10.0;
constexpr int kPaddingSide = 16;
constexpr int kPaddingTop = 12;
constexpr int kTitleMessageGap = 6;
constexpr int kPaddingBottom = 12;
// In logical pixels, as every other text of the program.
constexpr int kTitlePx = 13;
constexpr int kMessagePx = 12;

const QColor kTitleColor = Qt::white;
const QColor kMessageColor = QColor::fromRgba(0xB3FFFFFF);

constexpr int kSlideMs = 1000;
// Counted from the start of the slide-in, so a banner rests for about two seconds; one with a
// button rests long enough to be read and pressed.
constexpr int kDisplayMs = 3000;
constexpr int kActionDisplayMs = 10000;
constexpr int kActionGap = 8;
constexpr int kActionPaddingSide = 10;
constexpr int kActionPaddingTop = 4;
// A press that moves less than this is a click, not a swipe.
constexpr int kSwipeDistance = 20;
// Around the banner, presses that miss its edge by a little are still the banner's: an edge
// drawn on a fractional pixel at a 125 % or 150 % scale, and a hand that shakes.
constexpr int kPressMargin = 4;
// How long the lane a banner left by keeps taking presses: a press aimed at its last frames on
// screen arrives after it has gone.
constexpr int kGuardLingerMs = 300;

// Lies under the banner and takes every press that lands on it, doing nothing with it: whatever
// is under the banner (a dialog's barrier, which closes on a click) never sees it. It paints
// nothing, so the page shows through.
class BannerPressGuard final : public QWidget {
public:
    explicit BannerPressGuard(QWidget* parent)
        : QWidget(parent) {
        setObjectName(u"snackbarPressGuard"_s);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
};

bool isBannerPart(const QObject* object) {
    return qobject_cast<const SnackbarHost*>(object) || dynamic_cast<const BannerPressGuard*>(object);
}

QFont titleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(kTitlePx);
    font.setBold(true);
    return font;
}

QFont messageFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(kMessagePx);
    return font;
}

// Breaks `text` into lines no wider than `width`, between words where it can and inside a word
// only when the word alone is wider (a file path or an address in an error message), and returns
// the height the lines take. The text is laid out as it is: markup in it is just characters.
qreal layOut(QTextLayout& layout, const QString& text, qreal width) {
    QString shown = text;
    shown.replace(u"\r\n"_s, u"\n"_s);
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0.0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0.0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

SnackbarHost::SnackbarHost(QWidget* page)
    : QWidget(page)
    , _page(page) {
    Q_ASSERT(page);
    // A notice must never pull the caret out of the field the user is typing in.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    hide();

    _slide.setStartValue(0.0);
    _slide.setEndValue(1.0);
    _slide.setDuration(kSlideMs);
    _slide.setEasingCurve(QEasingCurve::OutCirc);
    connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _progress = value.toDouble();
        _place();
    });
    connect(&_slide, &QVariantAnimation::finished, this, [this] {
        if (_phase == Phase::SlidingIn)
            _setPhase(Phase::Resting);
        else if (_phase == Phase::SlidingOut)
            _remove();
    });

    _displayTimer.setSingleShot(true);
    _displayTimer.setTimerType(Qt::PreciseTimer);
    _displayTimer.setInterval(kDisplayMs);
    connect(&_displayTimer, &QTimer::timeout, this, [this] {
        // One that stays leaves only to let a later notice through.
        if (_phase != Phase::Idle && _notices.front().staysUntilDismissed && _notices.size() == 1)
            return;
        _slideOut();
    });

    _guardLinger.setSingleShot(true);
    _guardLinger.setInterval(kGuardLingerMs);
    connect(&_guardLinger, &QTimer::timeout, this, [this] {
        if (!_guard)
            return;
        if (_phase == Phase::Idle)
            _guard->hide();
        else
            _placeGuard(); // back to the lane of the banner on show alone
    });
    _guard = new BannerPressGuard(page);

    _page->installEventFilter(this);
    _attachToWindow();
}

SnackbarHost::~SnackbarHost() {
    delete _guard.data();
}

void SnackbarHost::enqueue(const SnackbarNotice& notice) {
    _notices.push_back(notice);
    emit enqueued(notice);
    if (_phase == Phase::Idle)
        _showNext();
    else if (_phase == Phase::Resting && _notices.front().staysUntilDismissed && !_displayTimer.isActive())
        _slideOut();
}

bool SnackbarHost::isBannerVisible() const {
    return _phase != Phase::Idle && !isHidden();
}

int SnackbarHost::queuedCount() const {
    const auto all = int(_notices.size());
    return _phase == Phase::Idle ? all : all - 1;
}

std::optional<SnackbarNotice> SnackbarHost::current() const {
    if (_phase == Phase::Idle)
        return std::nullopt;
    return _notices.front();
}

QRect SnackbarHost::bannerGeometry() const {
    return _phase == Phase::Idle ? QRect() : geometry();
}

QColor SnackbarHost::bannerColor() const {
    if (_phase == Phase::Idle)
        return {};
    return _notices.front().isError ? PageColors::kRedAccent : PageColors::kAccent;
}

void SnackbarHost::_attachToWindow() {
    QWidget* window = _page->window();
    if (parentWidget() != window) {
        if (QWidget* previous = parentWidget()) {
            previous->removeEventFilter(this);
            for (QObject* child : previous->children())
                child->removeEventFilter(this);
        }
        const bool onShow = _phase != Phase::Idle;
        const bool guardUp = _guard && !_guard->isHidden();
        setParent(window); // hides it
        if (_guard)
            _guard->setParent(window);
        if (onShow)
            show();
        if (guardUp)
            _guard->show();
    }
    window->installEventFilter(this);
    for (QObject* child : window->children())
        _watchSibling(child);
    if (_phase != Phase::Idle)
        _relayout();
    _stayOnTop();
}

void SnackbarHost::_watchSibling(QObject* child) {
    if (child != this && child != _guard && child->isWidgetType())
        child->installEventFilter(this);
}

void SnackbarHost::_stayOnTop() {
    const bool guardUp = _guard && !_guard->isHidden();
    if ((_phase == Phase::Idle && !guardUp) || !parentWidget())
        return;
    // Already the two top widgets of the window: the banner, and its guard right under it.
    std::array<const QObject*, 2> top{};
    std::size_t found = 0;
    const QObjectList& siblings = parentWidget()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend() && found < top.size(); ++it) {
        if ((*it)->isWidgetType())
            top.at(found++) = *it;
    }
    if (top[0] == this && top[1] == _guard)
        return;
    if (_guard)
        _guard->raise();
    raise();
}

bool SnackbarHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _page && event->type() == QEvent::ParentChange) {
        _attachToWindow();
    } else if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize && _phase != Phase::Idle) {
            _relayout();
        } else if (event->type() == QEvent::ChildAdded) {
            // A dialog, or anything else put in the window, must not cover the banner.
            _watchSibling(static_cast<QChildEvent*>(event)->child());
            _stayOnTop();
        }
    } else if (watched->parent() == parentWidget() &&
               (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show)) {
        // Raised or shown over the banner. Two banners in one window would raise each other for
        // ever, so another one, and its guard, are left where they are.
        if (!isBannerPart(watched))
            _stayOnTop();
    }
    return QWidget::eventFilter(watched, event);
}

void SnackbarHost::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange && _phase != Phase::Idle)
        _relayout();
    QWidget::changeEvent(event);
}

void SnackbarHost::paintEvent(QPaintEvent*) {
    if (_phase == Phase::Idle)
        return;
    const SnackbarNotice& notice = _notices.front();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bannerColor());
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);

    const qreal textWidth = width() - 2 * kPaddingSide;
    QTextLayout title(QString(), titleFont(font()), this);
    const qreal titleHeight = layOut(title, notice.title, textWidth);
    painter.setPen(kTitleColor);
    title.draw(&painter, QPointF(kPaddingSide, kPaddingTop));

    if (!notice.message.isEmpty()) {
        QTextLayout message(QString(), messageFont(font()), this);
        layOut(message, notice.message, textWidth);
        painter.setPen(kMessageColor);
        message.draw(&painter,
                     QPointF(kPaddingSide, kPaddingTop + std::ceil(titleHeight) + kTitleMessageGap));
    }

    const QRect action = actionGeometry();
    if (action.isEmpty())
        return;
    painter.setPen(QPen(kTitleColor, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(action).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius / 2,
                            kCornerRadius / 2);
    painter.setFont(titleFont(font()));
    painter.drawText(action, Qt::AlignCenter, notice.actionLabel);
}

QRect SnackbarHost::actionGeometry() const {
    if (_phase == Phase::Idle || !_notices.front().action)
        return {};
    const int labelWidth = QFontMetrics(titleFont(font())).horizontalAdvance(_notices.front().actionLabel);
    const int buttonWidth = std::min(labelWidth + 2 * kActionPaddingSide, width() - 2 * kPaddingSide);
    const int buttonHeight = _actionHeight();
    return QRect(width() - kPaddingSide - buttonWidth, height() - kPaddingBottom - buttonHeight, buttonWidth,
                 buttonHeight);
}

int SnackbarHost::_actionHeight() const {
    return QFontMetrics(titleFont(font())).height() + 2 * kActionPaddingTop;
}

void SnackbarHost::mousePressEvent(QMouseEvent* event) {
    // Only a banner at rest can be swiped away; one that is still moving ignores the gesture.
    if (event->button() == Qt::LeftButton && _phase == Phase::Resting)
        _pressGlobalY = event->globalPosition().y();
    event->accept();
}

void SnackbarHost::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressGlobalY || _phase != Phase::Resting)
        return;
    // The banner follows the pointer downwards only: it leaves by the bottom edge.
    _dragOffset = std::max(0, int(std::lround(event->globalPosition().y() - *_pressGlobalY)));
    _place();
}

void SnackbarHost::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_pressGlobalY)
        return;
    const double dragged = event->globalPosition().y() - *std::exchange(_pressGlobalY, std::nullopt);
    if (_phase != Phase::Resting)
        return; // the display time ran out during the drag: the banner is already leaving
    const bool onAction = actionGeometry().contains(event->position().toPoint()) && _notices.front().action;
    if (dragged <= kSwipeDistance && onAction) {
        // The banner goes first: what the button does may queue a notice of its own.
        const std::function<void()> action = _notices.front().action;
        _dismissedByUser = true;
        _slideOut();
        action();
    } else if (dragged > kSwipeDistance || _notices.front().staysUntilDismissed) {
        // A swipe, or a click on one that stays until dismissed, sends it away.
        _dismissedByUser = true;
        _slideOut();
    } else {
        _dragOffset = 0;
        _place();
    }
}

void SnackbarHost::_showNext() {
    const SnackbarNotice& notice = _notices.front();
    setAccessibleName(notice.title);
    setAccessibleDescription(notice.message);
    _progress = 0.0;
    _dragOffset = 0;
    _pressGlobalY.reset();
    _relayout();
    show();
    // The lane takes presses from the moment the banner is asked for, before its first frame.
    if (_guard)
        _guard->show();
    _stayOnTop();
    update();
    _setPhase(Phase::SlidingIn);
    _slide.setDirection(QAbstractAnimation::Forward);
    _slide.start();
    _displayTimer.start(notice.action ? kActionDisplayMs : kDisplayMs);
}

void SnackbarHost::_slideOut() {
    if (_phase != Phase::Resting)
        return;
    _displayTimer.stop();
    _setPhase(Phase::SlidingOut);
    // Played backwards, the slide-in curve takes the banner out along the path it came in by.
    _slide.setDirection(QAbstractAnimation::Backward);
    _slide.start();
}

void SnackbarHost::_remove() {
    hide();
    if (_guard) {
        _lingerRect = _guard->geometry();
        _guardLinger.start();
    }
    // One that stays and was not dismissed comes back after the notices that pushed it aside.
    if (_notices.front().staysUntilDismissed && !std::exchange(_dismissedByUser, false))
        _notices.push_back(_notices.front());
    _notices.erase(_notices.begin());
    _progress = 0.0;
    _dragOffset = 0;
    _pressGlobalY.reset();
    _setPhase(Phase::Idle);
    if (!_notices.empty())
        _showNext();
}

void SnackbarHost::_setPhase(Phase phase) {
    if (_phase == phase)
        return;
    _phase = phase;
    // At rest the guard draws in to the banner's edges; moving, it covers the whole lane.
    if (_phase != Phase::Idle)
        _placeGuard();
    emit phaseChanged(phase);
}

void SnackbarHost::_relayout() {
    const QWidget* window = parentWidget();
    const int bannerWidth = std::clamp(window->width() - 2 * kMinSideMargin, 0, kMaxWidth);
    const SnackbarNotice& notice = _notices.front();
    const qreal textWidth = std::max(1, bannerWidth - 2 * kPaddingSide);

    QTextLayout title(QString(), titleFont(font()), this);
    int height = kPaddingTop + int(std::ceil(layOut(title, notice.title, textWidth))) + kPaddingBottom;
    if (!notice.message.isEmpty()) {
        QTextLayout message(QString(), messageFont(font()), this);
        height += kTitleMessageGap + int(std::ceil(layOut(message, notice.message, textWidth)));
    }
    if (notice.action)
        height += kActionGap + _actionHeight();
    _bannerHeight = height;
    resize(bannerWidth, height);
    _place();
    update();
}

void SnackbarHost::_place() {
    const QWidget* window = parentWidget();
    const int hiddenY = window->height();
    const int restY = window->height() - kBottomGap - _bannerHeight;
    const int y = int(std::lround(hiddenY + (restY - hiddenY) * _progress)) + _dragOffset;
    move((window->width() - width()) / 2, y);
    _placeGuard();
}

QRect SnackbarHost::_guardRect() const {
    const QWidget* window = parentWidget();
    const QRect banner = geometry();
    const int restTop = window->height() - kBottomGap - _bannerHeight;
    // Where it rests and where it is now, which differ while it moves or is dragged down.
    QRect area = banner.united(QRect(banner.left(), restTop, banner.width(), _bannerHeight));
    if (_phase != Phase::Resting)
        area.setBottom(std::max(area.bottom(), window->height() - 1));
    return area.adjusted(-kPressMargin, -kPressMargin, kPressMargin, kPressMargin);
}

void SnackbarHost::_placeGuard() {
    if (!_guard || !parentWidget() || _phase == Phase::Idle)
        return;
    QRect area = _guardRect();
    // The banner before this one may still be on screen where it left by.
    if (_guardLinger.isActive())
        area = area.united(_lingerRect);
    _guard->setGeometry(area);
}

#include "presentation/widgets/common/modal_dialog.h"

#include "presentation/widgets/common/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
constexpr int kRadius = 16;
constexpr int kPadding = 24;
constexpr int kSpacing = 16;
// Room left between the card and the window's edges when the window is too small for the card.
constexpr int kWindowMargin = 8;
const QColor kBarrier = QColor::fromRgba(0x8A000000);
constexpr int kButtonRingRadius = 10;
const char* const kRingedProperty = "modalDialogRinged";
} // namespace

ModalDialog::ModalDialog(QWidget* page, const PagePalette& palette, int contentWidth)
    : QWidget(nullptr)
    , _palette(palette)
    , _window(page->window()) {
    _barrier = new QWidget(_window);
    _barrier->setAutoFillBackground(true);
    QPalette barrierColors = _barrier->palette();
    barrierColors.setColor(QPalette::Window, kBarrier);
    _barrier->setPalette(barrierColors);
    _barrier->installEventFilter(this);
    _window->installEventFilter(this);
    setParent(_barrier);

    QPalette colors = this->palette();
    colors.setColor(QPalette::WindowText, palette.text);
    colors.setColor(QPalette::Text, palette.text);
    colors.setColor(QPalette::Base, palette.pageBackground);
    colors.setColor(QPalette::Window, palette.surface);
    colors.setColor(QPalette::Button, palette.surface);
    colors.setColor(QPalette::ButtonText, palette.text);
    colors.setColor(QPalette::PlaceholderText, palette.subtext);
    setPalette(colors);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    outer->setSpacing(kSpacing);
    // The content scrolls when the window is too small for all of it (a laptop at 150 %), so that
    // the title, every field and the buttons below stay within reach; elsewhere it shows whole.
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(_scroll);
    body->setAutoFillBackground(false);
    _content = new QVBoxLayout(body);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(0);
    _scroll->setWidget(body);
    outer->addWidget(_scroll);
    _actions = new QHBoxLayout();
    _actions->addStretch();
    outer->addLayout(_actions);
    _width = contentWidth + 2 * kPadding;
    setFixedWidth(_width);

    _focusWatch = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { _onFocusChanged(now); });
}

ModalDialog::~ModalDialog() {
    // The widgets inside go after this, and losing the keyboard as they go must not call back
    // into what is already gone.
    disconnect(_focusWatch);
    qApp->removeEventFilter(this);
    if (_window)
        _window->removeEventFilter(this);
}

void ModalDialog::present() {
    if (_window) {
        QWidget* previous = _window->focusWidget();
        _returnFocusTo = previous && !_barrier->isAncestorOf(previous) ? previous : nullptr;
    }
    _open = true;
    // Whether the keyboard or the mouse closes the dialog decides how the keyboard comes back.
    qApp->installEventFilter(this);
    _place();
    _barrier->show();
    _barrier->raise();
    show();
    // The first control that Tab would reach, not merely the first widget: a title or a label
    // holding the focus would swallow what the user types.
    const QList<QWidget*> stops = _tabStops();
    if (!stops.isEmpty())
        stops.first()->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    // After that first focus, which may have come from a click: a ring shows from the first key.
    _ringButtons(stops);
}

void ModalDialog::_ringButtons(const QList<QWidget*>& stops) {
    // The style's own focus mark on a button is a faint tint, lost on a filled one: the dialog's
    // buttons get the accent ring the page's controls have.
    for (QWidget* stop : stops) {
        auto* button = qobject_cast<QPushButton*>(stop);
        if (!button || button->property(kRingedProperty).toBool())
            continue;
        button->setProperty(kRingedProperty, true);
        auto* ring = new FocusRing(button, this, kButtonRingRadius);
        ring->setColor(_palette.accent);
    }
}

QList<QWidget*> ModalDialog::_tabStops() const {
    // The window's focus chain is one ring through every widget in it; the dialog's controls are
    // the part of it inside the dialog, taken in the ring's order.
    QList<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
            w->isEnabled() && w->isVisibleTo(this))
            stops.append(w);
    }
    return stops;
}

bool ModalDialog::focusNextPrevChild(bool next) {
    // Every control inside asks its parents where Tab goes; the answer stops here rather than
    // going on to the window, whose ring runs through the page under the barrier.
    const QList<QWidget*> stops = _tabStops();
    if (stops.isEmpty()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const qsizetype count = stops.size();
    qsizetype at = -1;
    for (QWidget* w = QApplication::focusWidget(); w && at < 0 && w != this; w = w->parentWidget())
        at = stops.indexOf(w);
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ModalDialog::_isTopmost() const {
    // A dialog opened from a dialog has its barrier raised over the first one's.
    const QObjectList siblings = _window ? _window->children() : QObjectList();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (!widget || !widget->isVisibleTo(_window))
            continue;
        auto* dialog = widget->findChild<ModalDialog*>(QString(), Qt::FindDirectChildrenOnly);
        if (dialog && dialog->isOpen())
            return dialog == this;
    }
    return false;
}

void ModalDialog::_onFocusChanged(QWidget* now) {
    if (!_open || !now || !_window || now->window() != _window)
        return; // a drop-down's list or a menu is a window of its own: it may have the keyboard
    if (isAncestorOf(now)) {
        _lastFocus = now;
        return;
    }
    // Only the dialog on top keeps the keyboard: one opened over this one has it by right, and a
    // control of one under this one is as out of reach as the page.
    if (!_isTopmost())
        return;
    // Something handed the keyboard to the page under the barrier: whatever the user typed next
    // would act on a control they cannot see.
    if (_lastFocus && _lastFocus->isVisibleTo(this) && _lastFocus->isEnabled()) {
        _lastFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QList<QWidget*> stops = _tabStops();
    if (!stops.isEmpty())
        stops.first()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

bool ModalDialog::event(QEvent* event) {
    // A key the control with the keyboard does not want reaches here before the window's
    // shortcuts look at it; taking it keeps F5 and the like from acting on the page under the
    // barrier, and the key goes on to the dialog's controls as an ordinary press.
    if (event->type() == QEvent::ShortcutOverride && _open) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ModalDialog::setDefaultButton(QPushButton* button) {
    if (_defaultButton)
        _defaultButton->setDefault(false);
    _defaultButton = button;
    if (button)
        button->setDefault(true);
}

void ModalDialog::dismiss() {
    if (!_open)
        return;
    _open = false;
    qApp->removeEventFilter(this);
    // Before the barrier hides: hiding the widget with the keyboard would hand it to the first
    // control of the window instead. Closed with a key, the control shows its focus ring, as
    // after Tab: someone using the keyboard must see where it went.
    if (_returnFocusTo && _returnFocusTo->isVisible() && _returnFocusTo->isEnabled())
        _returnFocusTo->setFocus(_keyboardInUse ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
    _barrier->hide();
    // The barrier owns the dialog; both go once the event that closed them has been handled.
    _barrier->deleteLater();
}

void ModalDialog::_place() {
    if (!_window)
        return;
    _barrier->setGeometry(_window->rect());
    const QRect room =
        _barrier->rect().marginsRemoved(QMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin));
    setFixedWidth(std::min(_width, room.width()));
    // The content's whole height at this width, or what the window leaves of it beside the
    // buttons; a scroll area alone would ask for no more than a few lines.
    QWidget* body = _scroll->widget();
    const int bodyWidth = width() - 2 * kPadding;
    const int whole = body->hasHeightForWidth() ? body->heightForWidth(bodyWidth) : body->sizeHint().height();
    const int besides = 2 * kPadding + kSpacing + _actions->sizeHint().height();
    _scroll->setMinimumHeight(std::clamp(room.height() - besides, 0, whole));
    adjustSize();
    resize(width(), std::min(height(), std::max(room.height(), 0)));
    move((_barrier->width() - width()) / 2, (_barrier->height() - height()) / 2);
}

void ModalDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A button with the keyboard is the one Enter means, as on every dialog of the system:
        // Enter on "Cancelar" must never confirm a deletion.
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QPushButton* pressed = focused && isAncestorOf(focused) ? focused : _defaultButton.data();
        if (pressed && pressed->isEnabled() && pressed->isVisibleTo(this)) {
            pressed->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ModalDialog::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ModalDialog::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

bool ModalDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        _keyboardInUse = true;
    else if (event->type() == QEvent::MouseButtonPress)
        _keyboardInUse = false;
    if (watched == _barrier) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            _barrierPressed = true;
            return true;
        case QEvent::MouseButtonRelease:
            if (std::exchange(_barrierPressed, false))
                dismiss();
            return true;
        default:
            break;
        }
    }
    if (watched == _window && event->type() == QEvent::Resize && _open)
        _place();
    return QWidget::eventFilter(watched, event);
}

void ModalDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_palette.surface);
    painter.drawRoundedRect(rect(), kRadius, kRadius);
}

#include "presentation/widgets/common/modal_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int kRadius = 16;
constexpr int kPadding = 24;
constexpr int kSpacing = 16;
const QColor kBarrier = QColor::fromRgba(0x8A000000);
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
    _content = new QVBoxLayout();
    _content->setSpacing(0);
    outer->addLayout(_content);
    _actions = new QHBoxLayout();
    _actions->addStretch();
    outer->addLayout(_actions);
    setFixedWidth(contentWidth + 2 * kPadding);
}

ModalDialog::~ModalDialog() {
    if (_window)
        _window->removeEventFilter(this);
}

void ModalDialog::present() {
    if (_window) {
        QWidget* previous = _window->focusWidget();
        _returnFocusTo = previous && !_barrier->isAncestorOf(previous) ? previous : nullptr;
    }
    _open = true;
    _place();
    _barrier->show();
    _barrier->raise();
    show();
    // The first control that Tab would reach, not merely the first widget: a title or a label
    // holding the focus would swallow what the user types.
    QWidget* first = nextInFocusChain();
    while (first && first != this &&
           !(isAncestorOf(first) && first->isEnabled() && first->isVisibleTo(this) &&
             (first->focusPolicy() & Qt::TabFocus) == Qt::TabFocus))
        first = first->nextInFocusChain();
    if (first && first != this)
        first->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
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
    // Before the barrier hides: hiding the widget with the keyboard would hand it to the first
    // control of the window instead.
    if (_returnFocusTo && _returnFocusTo->isVisible() && _returnFocusTo->isEnabled())
        _returnFocusTo->setFocus(Qt::OtherFocusReason);
    _barrier->hide();
    // The barrier owns the dialog; both go once the event that closed them has been handled.
    _barrier->deleteLater();
}

void ModalDialog::_place() {
    if (!_window)
        return;
    _barrier->setGeometry(_window->rect());
    adjustSize();
    move((_barrier->width() - width()) / 2, (_barrier->height() - height()) / 2);
}

void ModalDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && _defaultButton &&
        _defaultButton->isEnabled() && _defaultButton->isVisibleTo(this)) {
        _defaultButton->click();
        return;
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

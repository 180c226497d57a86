/*
 * A line edit that paints its own rounded box and reports what the user does through two signals.
 * Typing and clearing emit searchRequested, while text set through showSearch does not, so the
 * page can write the current search back without starting another. The clear button follows the
 * text however it changes. Colours and icons are renewed together in setPagePalette, which needs
 * both actions to exist.
 */
#include "presentation/widgets/discovery/device_search_field.h"

#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/discovery/device_table_icons.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>

namespace {
constexpr int kTextPx = 12;
constexpr int kIconPx = 16;
constexpr int kRadius = 8;
constexpr int kWidth = 300;
constexpr int kHeight = 30;
constexpr double kBorder = 1;
constexpr double kFocusBorder = 2;
} // namespace

DeviceSearchField::DeviceSearchField(QWidget* parent)
    : QLineEdit(parent) {
    setObjectName(QStringLiteral("deviceSearchField"));
    setPlaceholderText(kPlaceholder);
    setFont(uiFont(kTextPx));
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setTextMargins(2, 0, 2, 0);
    _searchIcon = addAction(QIcon(), QLineEdit::LeadingPosition);
    _searchIcon->setEnabled(false); // a picture, not a button
    _searchIcon->setText(kSearchLabel);
    _clearAction = addAction(QIcon(), QLineEdit::TrailingPosition);
    // An icon alone: its name is what a screen reader says of it.
    _clearAction->setText(kClearLabel);
    _clearAction->setToolTip(kClearLabel);
    setAccessibleName(kPlaceholder);
    connect(_clearAction, &QAction::triggered, this, &DeviceSearchField::_clear);
    // textEdited comes from the user's edits only, not from setText; listening to textChanged here
    // would send showSearch's text back as a new request.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        _updateClearAction();
        emit searchRequested(text);
    });
    // Covers the changes textEdited leaves out: setText and clear.
    connect(this, &QLineEdit::textChanged, this, [this] { _updateClearAction(); });
    setPagePalette(_palette);
    _updateClearAction();
}

void DeviceSearchField::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    QPalette colors = this->palette();
    // Set for all three groups, so that the field looks the same in an inactive window or when
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colors.setColor(group, QPalette::Base, Qt::transparent); // the rounded box is drawn below
        colors.setColor(group, QPalette::Text, palette.text);
        colors.setColor(group, QPalette::PlaceholderText, palette.subtext);
        colors.setColor(group, QPalette::Highlight, PageColors::withOpacity(palette.accent, 0.35));
        colors.setColor(group, QPalette::HighlightedText, palette.text);
    }
    setPalette(colors);
    // The magnifier keeps its colour: the disabled look is only there to make it no button.
    QIcon magnifier;
    const QIcon drawn = tableIcon(TableIcon::Search, palette.subtext, kIconPx);
    for (auto mode : {QIcon::Normal, QIcon::Disabled})
        magnifier.addPixmap(drawn.pixmap(QSize(kIconPx, kIconPx), devicePixelRatio()), mode);
    _searchIcon->setIcon(magnifier);
    _clearAction->setIcon(tableIcon(TableIcon::Clear, palette.subtext, kIconPx));
    update();
}

void DeviceSearchField::showSearch(const QString& text) {
    if (text != this->text())
        setText(text);
}

QSize DeviceSearchField::sizeHint() const {
    return {kWidth, kHeight};
}

// clear() does not emit textEdited, so the request is sent by hand. An empty field returns early
// and asks for nothing.
void DeviceSearchField::_clear() {
    if (text().isEmpty())
        return;
    clear();
    emit searchRequested(QString());
}

void DeviceSearchField::_updateClearAction() {
    _clearAction->setVisible(!text().isEmpty());
}

void DeviceSearchField::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before QLineEdit opens its own on the same widget. The box
        // comes first, and the text is drawn over it on a transparent base.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = hasFocus();
        const double width = focused ? kFocusBorder : kBorder;
        // Half the pen's width, 1 px for the focus ring and 0.5 otherwise, keeps the whole stroke
        // inside the widget.
        const double inset = width / 2;
        painter.setPen(QPen(focused ? _palette.accent : _palette.line, width));
        painter.setBrush(_palette.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    }
    QLineEdit::paintEvent(event);
}

// Escape is used up only while there is text to clear; on an empty field it goes on to QLineEdit.
// Down, Return and Enter stop here, so QLineEdit emits no returnPressed for them.
void DeviceSearchField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!text().isEmpty()) {
            _clear();
            return;
        }
        break;
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit resultsFocusRequested();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DeviceSearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The ring's colour and width depend on hasFocus(), so the whole box is repainted.
    update();
}

void DeviceSearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

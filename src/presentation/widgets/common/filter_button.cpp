/*
 * Paints a filter button and, apart from it, gives a QMenu its own look. The button takes its
 * width and its drawing from one number, the selected count: zero shows the label, more shows a
 * pill with the count. dressFilterMenu puts two objects on the menu: a proxy style that measures
 * and paints the panel and its entries, and an event filter that cuts the window to round corners.
 * Measuring and painting are separate calls that share the same constants, so a change to the
 * offsets in one has to be made in the other.
 */
#include "presentation/widgets/common/filter_button.h"

#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kLabel = u"Filtrar"_s;
constexpr int kHeight = 48;
constexpr int kRadius = 10;
constexpr int kPaddingX = 14;
constexpr int kIconSize = 18;
constexpr int kGap = 8;
constexpr int kLabelPx = 13;
constexpr int kPillPx = 10;
constexpr int kPillHeight = 18;
constexpr int kPillPaddingX = kPillHeight / 2; // either side of the count, so that the ends are round
constexpr double kActiveBorder = 1.5;

constexpr int kMenuRadius = 12;
constexpr int kMenuMargin = 6; // keeps the entries' hover tint off the rounded corners
constexpr int kMenuMinWidth = 240;
constexpr int kCategoryHeight = 48;
constexpr int kActionHeight = 36;
constexpr int kSeparatorHeight = 9;
constexpr int kEntryPaddingX = 12;
constexpr int kEntryRadius = 8;
constexpr int kMarkPx = 18; // the tick, or the entry's icon
constexpr int kMarkGap = 12;
constexpr double kHoverTint = 0.08;

// Draws the whole menu itself: QMenu gives no height, colour or weight per entry, and its
// window is square.
class FilterMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    FilterMenuStyle(const QString& baseStyleName, const PagePalette& palette)
        : QProxyStyle(baseStyleName)
        , _palette(palette) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuPanelWidth:
            // The border is painted inside the panel, so it asks for no room of its own. Any width
            // here would be added to the 6 px margins and push the menu past its minimum width.
            return 0;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return kMenuMargin;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        // The cast gives null for an option of another type, so the type of the contents and the
        // pointer are both checked before the item is read.
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {kMenuMinWidth - 2 * kMenuMargin, kSeparatorHeight};
        const int width =
            2 * kEntryPaddingX + kMarkPx + kMarkGap + item->fontMetrics.horizontalAdvance(item->text);
        // The menu adds its margins around the entries: a minimum of 240 - 2 * 6 = 228 here makes
        // the whole window at least 240 wide.
        return {std::max(width, kMenuMinWidth - 2 * kMenuMargin),
                isCategory(*item) ? kCategoryHeight : kActionHeight};
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenu) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(_palette.line, 1));
            painter->setBrush(_palette.surface);
            // A 1 px pen is centred on its path. Half a pixel inwards, the line fills whole pixels
            // and stays inside the panel, and the radius of 11.5 keeps its outer edge on the 12 px
            // corner.
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), kMenuRadius - 0.5,
                                     kMenuRadius - 0.5);
            painter->restore();
            return;
        }
        if (element == PE_FrameMenu)
            return; // the panel draws the border
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuEmptyArea)
            return; // the panel is already there
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The painter is used again for the entries that follow, so each way out from here
        // restores it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect entry = item->rect;
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            // In a separator 9 px high the line lies 4 px below the top, with 4 px left under it.
            painter->fillRect(QRect(entry.left(), entry.center().y(), entry.width(), 1), _palette.line);
            painter->restore();
            return;
        }
        // An entry can be selected by the mouse or the arrow keys while disabled; it then gets no
        // tint, as choosing it would do nothing.
        if ((item->state & State_Selected) && (item->state & State_Enabled)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(PageColors::withOpacity(_palette.accent, kHoverTint));
            painter->drawRoundedRect(QRectF(entry), kEntryRadius, kEntryRadius);
        }
        const bool category = isCategory(*item);
        const QColor color = !category       ? PageColors::kRedAccent
                             : item->checked ? _palette.accent
                                             : _palette.text;
        // Centred in height: 15 px from the top of a 48 px entry, 9 px in one of 36 px.
        const QRectF mark(entry.left() + kEntryPaddingX, entry.top() + (entry.height() - kMarkPx) / 2.0,
                          kMarkPx, kMarkPx);
        // The tick takes the place of a chosen category's icon, in the same square, so the text
        // does not shift when the entry is ticked.
        if (category && item->checked)
            paintMaterialIcon(*painter, mark, u"check", _palette.accent);
        else if (!item->icon.isNull())
            item->icon.paint(painter, mark.toRect());
        // The text starts 12 + 18 + 12 = 42 px from the entry's left edge, also when there is no
        // mark. These are the offsets sizeFromContents counts.
        const QRect text(int(mark.right()) + kMarkGap, entry.top(),
                         entry.right() - int(mark.right()) - kMarkGap, entry.height());
        painter->setFont(item->font);
        painter->setPen(color);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic,
                          item->text);
        painter->restore();
    }

private:
    // Being checkable is all that tells a category from an action, so the menu's owner must make
    // its category actions checkable, even those not chosen.
    static bool isCategory(const QStyleOptionMenuItem& item) {
        return item.checkType != QStyleOptionMenuItem::NotCheckable;
    }

    // A copy taken when the menu is dressed; it does not follow later changes of the page's
    // colours.
    PagePalette _palette;
};

} // namespace

// Cuts the menu's window to its rounded shape whenever it is sized. A see-through window is
// enough where the desktop composes windows (Windows does); an X server without a compositor
// would fill the corners with black instead.
class RoundedWindowMask : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // The cast is unchecked: this filter may be installed on widgets only.
            auto* window = static_cast<QWidget*>(watched);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(window->rect()), kMenuRadius, kMenuRadius);
            // A mask has whole pixels and no soft edge, so the curves are turned into a polygon
            // with integer corners first.
            window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        return QObject::eventFilter(watched, event);
    }
};

void dressFilterMenu(QMenu* menu, const PagePalette& palette) {
    // The base style is made anew from its name. A QProxyStyle takes ownership of a style object
    // passed to it, and the menu's current style is usually the one the whole application shares.
    auto* style = new FilterMenuStyle(menu->style()->name(), palette);
    // setStyle does not take ownership; as a child of the menu, the style is deleted with it.
    style->setParent(menu);
    menu->setStyle(style);
    // Drawn with round corners, so the window around them must let the page show through.
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->installEventFilter(new RoundedWindowMask(menu));
}

FilterButton::FilterButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(kLabel); // the label is painted: a screen reader reads this instead
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilterButton::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    update();
}

void FilterButton::setSelectedCount(int count) {
    if (count == _selectedCount)
        return;
    _selectedCount = count;
    // The size policy is fixed, so the layout uses sizeHint as it is. Without this call the button
    // would keep the old width when the label gives way to the pill or the count gains a digit.
    updateGeometry();
    update();
}

// Adds up the same parts paintEvent draws from left to right. If "3" measures 6 px, the pill is 6
// + 18 = 24 px and the button 14 + 18 + 8 + 24 + 14 = 78 px wide.
QSize FilterButton::sizeHint() const {
    const int content =
        _selectedCount > 0
            ? QFontMetrics(uiFont(kPillPx, QFont::Bold)).horizontalAdvance(QString::number(_selectedCount)) +
                  2 * kPillPaddingX
            : QFontMetrics(uiFont(kLabelPx)).horizontalAdvance(kLabel);
    return {kPaddingX + kIconSize + kGap + content + kPaddingX, kHeight};
}

void FilterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = _selectedCount > 0;
    const double border = active ? kActiveBorder : 1.0;
    painter.setPen(QPen(active ? _palette.accent : _palette.line, border));
    painter.setBrush(_palette.surface);
    // Half the pen's width, 0.75 px for the active border, keeps the whole stroke inside the
    // widget.
    const double inset = border / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);

    const QRectF icon(kPaddingX, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintMaterialIcon(painter, icon, u"filter_alt", active ? _palette.accent : _palette.text);
    const int x = int(icon.right()) + kGap;
    if (!active) {
        painter.setFont(uiFont(kLabelPx));
        painter.setPen(_palette.text);
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, kLabel);
        return;
    }
    const QFont pillFont = uiFont(kPillPx, QFont::Bold);
    const QString count = QString::number(_selectedCount);
    // A count measuring 6 px gives a pill of 24 by 18 px, whose radius of 9 makes both ends half
    // circles.
    const QRectF pill(x, (height() - kPillHeight) / 2.0,
                      QFontMetrics(pillFont).horizontalAdvance(count) + 2 * kPillPaddingX, kPillHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_palette.accent);
    painter.drawRoundedRect(pill, kPillHeight / 2.0, kPillHeight / 2.0);
    painter.setFont(pillFont);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, count);
}

// The classes above with Q_OBJECT live in this file.
#include "filter_button.moc"

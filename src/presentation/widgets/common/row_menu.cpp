/*
 * Builds a pop-up menu in the page's colours: create makes the menu with its own style and
 * palette, addEntry fills it, and popUnder shows it. A dynamic property links entries to painting:
 * addEntry sets it on an action, and the style reads it back through isDestructive.
 */
#include "presentation/widgets/common/row_menu.h"

#include <QAction>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

const char* const kDestructiveProperty = "rowMenuDestructive";
constexpr double kHighlightOpacity = 0.12;

// Tall entries, and the labels of destructive ones in red; the application's style draws
// everything else. QMenu has no height or colour per entry of its own.
class RowMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit RowMenuStyle(const QString& baseStyleName)
        : QProxyStyle(baseStyleName) {
        setObjectName(RowMenu::kStyleObjectName);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        // The base style measures first, so the width still fits icon and label; separators keep
        // their own height.
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(RowMenu::kEntryHeight);
        return result;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        // The style option carries no action, so the entry is found by the centre of its
        // rectangle; a null result counts as not destructive.
        if (element == CE_MenuItem && item && menu &&
            RowMenu::isDestructive(menu->actionAt(item->rect.center()))) {
            // The option is const, so the red goes into a copy.
            QStyleOptionMenuItem red(*item);
            for (auto role :
                 {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
                red.palette.setColor(role, PageColors::kRedAccent);
            QProxyStyle::drawControl(element, &red, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

namespace RowMenu {

QMenu* create(const PagePalette& palette, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(kObjectName);
    // The menu deletes itself once closed, so a pointer to it must not be used after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Built from the style's name, the proxy gets a base instance of its own; given the pointer,
    // it would take ownership of the parent's style. setStyle takes no ownership, hence the
    // setParent.
    auto* style = new RowMenuStyle(parent->style()->name());
    style->setParent(menu);
    menu->setStyle(style);
    QPalette colors = menu->palette();
    for (auto role : {QPalette::Window, QPalette::Base})
        colors.setColor(role, palette.surface);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        colors.setColor(role, palette.text);
    colors.setColor(QPalette::Highlight, PageColors::withOpacity(palette.accent, kHighlightOpacity));
    menu->setPalette(colors);
    return menu;
}

QAction* addEntry(QMenu* menu, const QIcon& icon, const QString& label, const QString& value,
                  bool destructive) {
    QAction* action = menu->addAction(icon, label);
    action->setData(value);
    if (destructive)
        action->setProperty(kDestructiveProperty, true);
    return action;
}

bool isDestructive(const QAction* action) {
    return action && action->property(kDestructiveProperty).toBool();
}

void popUnder(QMenu* menu, const QWidget* viewport, const QRect& dots) {
    // Add the entries first, since sizeHint depends on them. Right edges line up: dots at x 300,
    // 24 wide, give right() + 1 = 324, so a 180 px menu starts at 144.
    menu->popup(
        viewport->mapToGlobal(QPoint(dots.right() + 1 - menu->sizeHint().width(), dots.bottom() + 1)));
}

} // namespace RowMenu

#include "row_menu.moc"

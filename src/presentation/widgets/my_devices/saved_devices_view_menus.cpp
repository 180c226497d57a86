// The two menus of the saved-device list: a group's own, and each device's.

#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/saved_devices_delegate.h"
#include "presentation/widgets/my_devices/saved_devices_model.h"
#include "presentation/widgets/my_devices/saved_devices_view.h"

#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

namespace {

constexpr int kMenuIconPx = 20;

// Writes the labels of destructive entries in the red accent; the style of the application
// draws everything else as usual. QMenu gives no colour per entry of its own.
class DestructiveMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && item &&
            (item->text == kDeleteGroupLabel || item->text == kRemoveDeviceLabel)) {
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

QMenu* SavedDevicesView::_newMenu() {
    if (_menu)
        _menu->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* style = new DestructiveMenuStyle(this->style()->name());
    style->setParent(menu);
    menu->setStyle(style);
    QPalette colors = menu->palette();
    for (auto role : {QPalette::Window, QPalette::Base})
        colors.setColor(role, _palette.surface);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        colors.setColor(role, _palette.text);
    colors.setColor(QPalette::Highlight, PageColors::withOpacity(_palette.accent, 0.12));
    menu->setPalette(colors);
    _menu = menu;
    return menu;
}

QMenu* SavedDevicesView::openGroupMenu(const QString& groupId) {
    const int group = _model.groupRow(groupId);
    return group < 0 ? nullptr : _openGroupMenu(_model.groupIndex(group));
}

QMenu* SavedDevicesView::openDeviceMenu(const QString& groupId, qsizetype row) {
    return _openDeviceMenu(_deviceIndex(groupId, row));
}

QMenu* SavedDevicesView::_openGroupMenu(const QModelIndex& index) {
    if (!index.isValid() || SavedDevicesModel::isDevice(index))
        return nullptr;
    scrollTo(index);
    QMenu* menu = _newMenu();
    // Copies: the list may be rebuilt or the group renamed while the menu is open.
    const QString id = _model.group(index.row()).id;
    const QString name = _model.group(index.row()).name;
    const struct {
        QString value, label, icon;
        QColor color;
    } entries[] = {{kEditValue, kEditGroupLabel, u"edit"_s, _palette.accent},
                   {kExportValue, kExportGroupLabel, u"file_download"_s, _palette.accent},
                   {kDeleteValue, kDeleteGroupLabel, u"delete"_s, PageColors::kRedAccent}};
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(materialIcon(entry.icon, entry.color, kMenuIconPx), entry.label);
        action->setData(entry.value);
        connect(action, &QAction::triggered, this,
                [this, value = entry.value, id, name] { emit groupMenuChosen(value, id, name); });
    }
    const QRect dots = _delegate->groupMenuButtonRect(visualRect(index), index);
    menu->popup(
        viewport()->mapToGlobal(QPoint(dots.right() + 1 - menu->sizeHint().width(), dots.bottom() + 1)));
    return menu;
}

QMenu* SavedDevicesView::_openDeviceMenu(const QModelIndex& index) {
    const SavedEquipment* found = _model.deviceAt(index);
    if (!found)
        return nullptr;
    scrollTo(index);
    QMenu* menu = _newMenu();
    const SavedEquipment device = *found;
    const struct {
        QString value, label, icon;
        QColor color;
    } entries[] = {{kEditValue, kEditDeviceLabel, u"edit"_s, _palette.accent},
                   {kMoveValue, kMoveDeviceLabel, u"drive_file_move"_s, _palette.accent},
                   {kHistoryValue, kHistoryDeviceLabel, u"wifi_find"_s, _palette.accent},
                   {kDeleteValue, kRemoveDeviceLabel, u"delete"_s, PageColors::kRedAccent}};
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(materialIcon(entry.icon, entry.color, kMenuIconPx), entry.label);
        action->setData(entry.value);
        connect(action, &QAction::triggered, this,
                [this, value = entry.value, device] { emit deviceMenuChosen(value, device); });
    }
    const QRect dots = _delegate->rowMenuButtonRect(visualRect(index), index);
    menu->popup(
        viewport()->mapToGlobal(QPoint(dots.right() + 1 - menu->sizeHint().width(), dots.bottom() + 1)));
    return menu;
}

QMenu* SavedDevicesView::openMenu() const {
    return _menu;
}

#include "saved_devices_view_menus.moc"

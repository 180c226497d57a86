#include "presentation/widgets/discovery/device_table_card.h"

#include "presentation/controllers/device_controller.h"
#include "presentation/widgets/discovery/device_table_delegate.h"
#include "presentation/widgets/discovery/device_table_header.h"
#include "presentation/widgets/discovery/device_table_icons.h"
#include "presentation/widgets/discovery/device_table_model.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kRadius = 12;
constexpr int kBorder = 1;

constexpr int kEmptyIconPx = 56;
constexpr double kEmptyIconOpacity = 0.4;
constexpr int kEmptyTitlePx = 14;
constexpr int kEmptyHintPx = 12;
constexpr int kEmptyIconGap = 16;
constexpr int kEmptyTextGap = 8;
constexpr int kEmptySideMargin = 24;

constexpr int kMenuEntryHeight = 48;
constexpr int kMenuIconPx = 20;

// Gives the row menu its tall entries while leaving everything else to the application's style.
class RowMenuStyle : public QProxyStyle {
public:
    explicit RowMenuStyle(const QString& baseStyleName)
        : QProxyStyle(baseStyleName) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && item && item->menuItemType != QStyleOptionMenuItem::Separator)
            result.setHeight(kMenuEntryHeight);
        return result;
    }
};

} // namespace

// Lies over the whole card and draws its border, and the page background in the corners
// outside the rounded shape: that is what clips the header band and the rows to the card,
// with smooth edges, whatever is drawn beneath.
class DeviceTableCard::Frame : public QWidget {
public:
    explicit Frame(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColors(const QColor& outside, const QColor& border) {
        _outside = outside;
        _border = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath whole;
        whole.addRect(rect());
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(whole.subtracted(card), _outside);
        const double half = kBorder / 2.0;
        painter.setPen(QPen(_border, kBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius - half,
                                kRadius - half);
    }

private:
    QColor _outside;
    QColor _border;
};

class DeviceTableCard::EmptyIcon : public QWidget {
public:
    explicit EmptyIcon(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(kEmptyIconPx, kEmptyIconPx);
    }
    void setColor(const QColor& color) {
        _color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintTableIcon(painter, TableIcon::WifiSearch, QRectF(rect()), _color);
    }

private:
    QColor _color;
};

DeviceTableCard::DeviceTableCard(DeviceController& controller, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _model(new DeviceTableModel(controller, this))
    , _delegate(new DeviceTableDelegate(this))
    , _menuStyle(new RowMenuStyle(style()->name())) {
    _menuStyle->setParent(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);
    _buildTable();
    _buildEmptyState();
    layout->addWidget(_tablePage);
    layout->addWidget(_emptyPage);
    _frame = new Frame(this);
    _frame->raise();
    _tablePage->hide(); // until _updateState decides

    connect(_model, &QAbstractItemModel::rowsInserted, this, &DeviceTableCard::_updateState);
    connect(_model, &QAbstractItemModel::rowsRemoved, this, &DeviceTableCard::_updateState);
    connect(_model, &QAbstractItemModel::modelReset, this, &DeviceTableCard::_updateState);
    _scanningSubscription = controller.isScanning().observe([this](const bool&) { _updateState(); });
    _categoriesSubscription =
        controller.selectedCategories().observe([this](const QList<QString>&) { _updateState(); });

    setPagePalette(_palette);
    _updateState();
}

DeviceTableCard::~DeviceTableCard() = default;

void DeviceTableCard::_buildTable() {
    _tablePage = new QWidget(this);
    auto* layout = new QVBoxLayout(_tablePage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _header = new DeviceTableHeader(_tablePage);
    _list = new QListView(_tablePage);
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _list->setUniformItemSizes(true); // one row measured, not ten thousand
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setMouseTracking(true);
    _list->viewport()->setAttribute(Qt::WA_Hover);
    _list->viewport()->setAutoFillBackground(false); // the card's surface shows through
    _list->viewport()->installEventFilter(this);

    layout->addWidget(_header);
    layout->addWidget(_list, 1);
}

void DeviceTableCard::_buildEmptyState() {
    _emptyPage = new QWidget(this);
    auto* layout = new QVBoxLayout(_emptyPage);
    layout->setContentsMargins(kEmptySideMargin, 0, kEmptySideMargin, 0);
    layout->setSpacing(0);

    _emptyIcon = new EmptyIcon(_emptyPage);
    _emptyTitle = new QLabel(_emptyPage);
    _emptyTitle->setTextFormat(Qt::PlainText);
    _emptyTitle->setFont(uiFont(kEmptyTitlePx, QFont::Medium));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyTitle->setWordWrap(true);
    _emptyHint = new QLabel(kScanHint, _emptyPage);
    _emptyHint->setTextFormat(Qt::PlainText);
    _emptyHint->setFont(uiFont(kEmptyHintPx));
    _emptyHint->setAlignment(Qt::AlignCenter);
    _emptyHint->setWordWrap(true);

    layout->addStretch(1);
    layout->addWidget(_emptyIcon, 0, Qt::AlignHCenter);
    layout->addSpacing(kEmptyIconGap);
    layout->addWidget(_emptyTitle);
    layout->addSpacing(kEmptyTextGap);
    layout->addWidget(_emptyHint);
    layout->addStretch(1);
}

void DeviceTableCard::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    _header->setPagePalette(palette);
    _delegate->setPalette(palette);
    _list->viewport()->update();
    _frame->setColors(palette.pageBackground, palette.line);
    _emptyIcon->setColor(PageColors::withOpacity(palette.accent, kEmptyIconOpacity));
    for (auto [label, color] :
         {std::pair{_emptyTitle, palette.text}, std::pair{_emptyHint, palette.subtext}}) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, color);
        label->setPalette(colors);
    }
    update();
}

void DeviceTableCard::setSavedDeviceMatcher(std::shared_ptr<const SavedDeviceMatcher> matcher) {
    _model->setSavedDeviceMatcher(std::move(matcher));
}

bool DeviceTableCard::isShowingEmptyState() const {
    return !_emptyPage->isHidden();
}

QString DeviceTableCard::emptyStateTitle() const {
    return _emptyTitle->text();
}

QString DeviceTableCard::emptyStateHint() const {
    return _emptyHint->text();
}

void DeviceTableCard::_updateState() {
    _emptyTitle->setText(_controller.selectedCategories().isEmpty() ? kNoDevicesTitle : kNoMatchTitle);
    // While a scan runs the titles stay up, over an empty list until the first device answers.
    const bool empty = _model->rowCount() == 0 && !_controller.isScanning().value();
    if (empty == isShowingEmptyState())
        return;
    (empty ? _tablePage : _emptyPage)->hide();
    (empty ? _emptyPage : _tablePage)->show();
}

QRect DeviceTableCard::menuButtonRect(int row) const {
    const QModelIndex index = _model->index(row);
    if (!index.isValid())
        return {};
    return _delegate->rowGeometry(_list->visualRect(index), _model->deviceAt(row), _model->hasIpConflict(row))
        .menuButton;
}

QMenu* DeviceTableCard::openRowMenu(int row) {
    if (row < 0 || row >= _model->rowCount())
        return nullptr;
    if (_menu)
        _menu->close();
    // A copy: the row may be replaced, or the list cleared, while the menu is open.
    const Device device = _model->deviceAt(row);

    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyle(_menuStyle);
    QPalette colors = menu->palette();
    colors.setColor(QPalette::Window, _palette.surface);
    colors.setColor(QPalette::Base, _palette.surface);
    colors.setColor(QPalette::WindowText, _palette.text);
    colors.setColor(QPalette::Text, _palette.text);
    colors.setColor(QPalette::ButtonText, _palette.text);
    colors.setColor(QPalette::Highlight, PageColors::withOpacity(_palette.accent, 0.12));
    colors.setColor(QPalette::HighlightedText, _palette.text);
    menu->setPalette(colors);

    QAction* info = menu->addAction(tableIcon(TableIcon::Info, _palette.accent, kMenuIconPx), kInfoEntry);
    info->setData(kInfoValue);
    connect(info, &QAction::triggered, this, [this, device] { emit deviceInfoRequested(device); });
    QAction* add = menu->addAction(tableIcon(TableIcon::DomainAdd, _palette.accent, kMenuIconPx), kAddEntry);
    add->setData(kAddValue);
    connect(add, &QAction::triggered, this, [this, device] { emit addDeviceRequested(device); });
    // Adding stays on offer for a saved device too: the add dialog is what explains a refusal.
    const SavedDeviceMatcher::Match saved = _model->savedMatch(row);
    if (saved.isSaved()) {
        QAction* show =
            menu->addAction(tableIcon(TableIcon::ShowSaved, _palette.accent, kMenuIconPx), kShowSavedEntry);
        show->setData(kShowSavedValue);
        connect(show, &QAction::triggered, this,
                [this, id = saved.saved.front().id] { emit showSavedDeviceRequested(id); });
    }

    // Opens under the dots, its right edge on theirs, so it stays over the card.
    const QRect dots = menuButtonRect(row);
    const QPoint corner(dots.right() + 1 - menu->sizeHint().width(), dots.bottom() + 1);
    _menu = menu;
    menu->popup(_list->viewport()->mapToGlobal(corner));
    return menu;
}

QMenu* DeviceTableCard::rowMenu() const {
    return _menu;
}

void DeviceTableCard::_onRowReleased(const QPoint& point) {
    const int row = _list->indexAt(point).row();
    const int pressed = std::exchange(_pressedRow, -1);
    if (row < 0 || row != pressed)
        return; // pressed on one row and let go on another: no click
    if (menuButtonRect(row).contains(point))
        openRowMenu(row);
    else
        emit openWebPageRequested(_model->deviceAt(row).webUrl());
}

bool DeviceTableCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                _pressedRow = _list->indexAt(mouse->position().toPoint()).row();
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                _onRowReleased(mouse->position().toPoint());
            break;
        }
        case QEvent::Resize:
            // The titles follow the rows, which lose the scroll bar's width while it shows.
            _header->setColumnsWidth(_list->viewport()->width());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DeviceTableCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _palette.surface); // the frame rounds the corners off
}

void DeviceTableCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _frame->setGeometry(rect());
}

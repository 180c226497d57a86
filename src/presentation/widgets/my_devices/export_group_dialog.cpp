#include "presentation/widgets/my_devices/export_group_dialog.h"

#include "core/display_text.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/shell/notice.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kInstruction = u"Selecione os dispositivos que deseja incluir no arquivo:"_s;
const QString kSelectAll = u"Selecionar Todos"_s;
const QString kClearAll = u"Desmarcar Todos"_s;
const QString kExport = u"Exportar Selecionados"_s;
const QString kNoticeTitle = u"Atenção"_s;
const QString kEmptySelection = u"Selecione pelo menos um dispositivo."_s;
const QString kPortSeparator = u" · "_s;
constexpr int kContentWidth = 460;
constexpr int kListHeight = 260;
constexpr int kInstructionPx = 12;
constexpr int kRowTitlePx = 14;
constexpr int kRowSubtitlePx = 12;
constexpr int kRowPadding = 6;
constexpr int kBoxPx = 18;
constexpr qreal kBoxRadius = 3.0;
constexpr qreal kBoxBorder = 2.0;
constexpr qreal kTickWidth = 2.0;

// Draws the rows' boxes: filled with the accent and a white tick when ticked, an outline in the
// subtext colour when not. The application's style would draw its own look, and a style sheet
// that colours the box drops the tick altogether.
class TickBoxStyle : public QProxyStyle {
    Q_OBJECT

public:
    TickBoxStyle(const QString& baseStyleName, const QColor& outline)
        : QProxyStyle(baseStyleName)
        , _outline(outline) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return kBoxPx;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option->state & State_On) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(PageColors::kAccent);
            painter->drawRoundedRect(box, kBoxRadius, kBoxRadius);
            QPainterPath tick;
            tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.70);
            tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
            painter->setPen(QPen(Qt::white, kTickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        } else {
            const qreal inset = kBoxBorder / 2;
            painter->setPen(QPen(_outline, kBoxBorder));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kBoxRadius, kBoxRadius);
        }
        painter->restore();
    }

private:
    QColor _outline;
};

// One device of the list: a click anywhere on it toggles its box, as a click on the box does.
class DeviceRow : public QWidget {
    Q_OBJECT

public:
    DeviceRow(QCheckBox* box, QWidget* parent)
        : QWidget(parent)
        , _box(box) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The box takes its own clicks; the labels pass theirs on to the row.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _box->click();
        event->accept();
    }

private:
    QCheckBox* _box;
};

} // namespace

ExportGroupDialog::ExportGroupDialog(QWidget* page, const PagePalette& palette,
                                     MyEquipmentsController& controller, QString groupId,
                                     const QString& groupName, QList<SavedEquipment> devices)
    : ModalDialog(page, palette, kContentWidth)
    , _controller(controller)
    , _groupId(std::move(groupId))
    , _devices(std::move(devices)) {
    _selection.reset(_allIds());
    _tickStyle = new TickBoxStyle(style()->name(), palette.subtext);
    _tickStyle->setParent(this);

    _title = DialogParts::addTitle(contentLayout(), this, palette, u"file_download",
                                   u"Exportar Grupo \""_s + displayText(groupName) + u"\""_s, kContentWidth);
    contentLayout()->addWidget(
        DialogParts::plainLabel(kInstruction, uiFont(kInstructionPx), palette.subtext, this));

    auto* bulk = new QHBoxLayout();
    _selectAllButton = Buttons::textButton(kSelectAll, PageColors::kAccent, this);
    QObject::connect(_selectAllButton, &QPushButton::clicked, this, [this] { _selection.reset(_allIds()); });
    bulk->addWidget(_selectAllButton);
    bulk->addStretch();
    _clearAllButton = Buttons::textButton(kClearAll, PageColors::kRedAccent, this);
    QObject::connect(_clearAllButton, &QPushButton::clicked, this, [this] { _selection.clear(); });
    bulk->addWidget(_clearAllButton);
    contentLayout()->addLayout(bulk);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: %1; border: none;"_s.arg(palette.line.name(QColor::HexArgb)));
    contentLayout()->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from box to box, and the list follows it: the list itself is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFixedSize(kContentWidth, kListHeight);
    _rows = new QWidget(scroll);
    auto* rowsLayout = new QVBoxLayout(_rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addStretch();
    scroll->setWidget(_rows);
    contentLayout()->addWidget(scroll);
    // The boxes are made before the buttons below them, so that Tab meets them in the order seen.
    _buildRows();

    const auto actions = DialogParts::addActionButtons(this, kExport, PageColors::kAccent);
    _cancelButton = actions.cancel;
    _exportButton = actions.confirm;
    QObject::connect(_exportButton, &QPushButton::clicked, this, [this] { _export(); });

    // The boxes stay and only their ticks follow the selection: a box made anew would take the
    // keyboard away from the one just ticked with Space.
    _selectionWatch = _selection.observe([this](const ListChange&) { _showTicks(); });
}

QList<QString> ExportGroupDialog::_allIds() const {
    QList<QString> ids;
    for (const auto& device : _devices) {
        if (!ids.contains(device.id()))
            ids.append(device.id());
    }
    return ids;
}

void ExportGroupDialog::_buildRows() {
    auto* layout = static_cast<QVBoxLayout*>(_rows->layout());
    for (int i = 0; i < _devices.size(); ++i)
        layout->insertWidget(i, _buildRow(_devices[i], _rows));
}

void ExportGroupDialog::_showTicks() {
    const QList<QString>& chosen = _selection.items();
    for (qsizetype i = 0; i < _boxes.size() && i < _devices.size(); ++i)
        _boxes[i]->setChecked(chosen.contains(_devices[i].id()));
}

QWidget* ExportGroupDialog::_buildRow(const SavedEquipment& device, QWidget* parent) {
    const PagePalette& palette = pagePalette();
    auto* box = new QCheckBox();
    auto* row = new DeviceRow(box, parent);
    box->setParent(row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, kRowPadding, 0, kRowPadding);

    box->setStyle(_tickStyle);
    box->setCursor(Qt::PointingHandCursor);
    box->setChecked(_selection.items().contains(device.id()));
    // The box has no text of its own; a screen reader says which device it picks.
    box->setAccessibleName(displayText(device.customName()));
    QObject::connect(box, &QCheckBox::clicked, this,
                     [this, id = device.id()](bool ticked) { _setTicked(id, ticked); });
    layout->addWidget(box, 0, Qt::AlignTop);
    _boxes.append(box);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(DialogParts::plainLabel(displayText(device.customName()),
                                             uiFont(kRowTitlePx, QFont::Bold), palette.text, row));
    texts->addWidget(
        DialogParts::plainLabel(displayText(device.ip()) + kPortSeparator + displayText(device.porta()),
                                monospaceFont(kRowSubtitlePx), palette.subtext, row));
    layout->addLayout(texts, 1);
    return row;
}

void ExportGroupDialog::_setTicked(const QString& id, bool ticked) {
    const qsizetype at = _selection.items().indexOf(id);
    if (ticked && at < 0)
        _selection.append(id);
    else if (!ticked && at >= 0)
        _selection.removeAt(at);
}

QCoro::Task<> ExportGroupDialog::_export() {
    if (_selection.isEmpty()) {
        notify(kNoticeTitle, kEmptySelection, true);
        co_return;
    }
    // The dialog goes before the file dialog comes: the question of where to save must not sit
    // under a card that asks something else.
    MyEquipmentsController& controller = _controller;
    const QString groupId = _groupId;
    const QList<QString> chosen = _selection.items();
    dismiss();
    co_await controller.exportSpecificGroup(groupId, chosen);
}

#include "export_group_dialog.moc"

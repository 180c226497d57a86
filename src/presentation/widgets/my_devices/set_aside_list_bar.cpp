/*
 * Builds a notice bar whose visibility follows the controller: whenever setAsideCopiesChanged
 * arrives, the bar shows if setAsideCopies has entries and hides if it is empty. The two buttons
 * take different paths. Recovering calls the controller at once, while discarding just emits
 * discardRequested, so whoever listens can ask first. The controller is held by reference and must
 * outlive the bar.
 */
#include "presentation/widgets/my_devices/set_aside_list_bar.h"

#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/empty_state_icon.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MyDevicesTexts;

namespace {
constexpr int kIconPx = 22;
constexpr int kMessagePx = 13;
constexpr int kSpacing = 12;
constexpr int kPadding = 12;
constexpr double kTintOpacity = 0.12;
constexpr int kGapBelow = 12; // to the search field, taken only while the line is shown
} // namespace

SetAsideListBar::SetAsideListBar(MyEquipmentsController& controller, const PagePalette& palette,
                                 QWidget* parent)
    : QWidget(parent)
    , _controller(controller) {
    setObjectName(u"setAsideListBar"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, kGapBelow);
    _frame = new QWidget(this);
    // The style sheet in setPagePalette selects the frame by this name; change one without the
    // other and the fill and border are lost.
    _frame->setObjectName(u"setAsideFrame"_s);
    _frame->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(_frame);
    auto* row = new QHBoxLayout(_frame);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);
    _icon = new EmptyStateIcon(u"warning"_s, kIconPx, PageColors::kOrangeAccent, _frame);
    _icon->setFixedSize(kIconPx, kIconPx);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
    _message = new QLabel(kSetAsideMessage, _frame);
    _message->setObjectName(u"setAsideMessage"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setFont(uiFont(kMessagePx));
    row->addWidget(_message, 1);
    _discard = Buttons::textButton(kDiscardSetAsideText, PageColors::kRedAccent, _frame);
    _discard->setObjectName(u"discardSetAsideButton"_s);
    row->addWidget(_discard, 0, Qt::AlignVCenter);
    _recover = DialogParts::filledButton(kRecoverSetAsideText, PageColors::kAccent, _frame);
    _recover->setObjectName(u"recoverSetAsideButton"_s);
    row->addWidget(_recover, 0, Qt::AlignVCenter);

    connect(_recover, &QPushButton::clicked, this, [this] { _controller.recoverSetAsideLists(); });
    connect(_discard, &QPushButton::clicked, this, &SetAsideListBar::discardRequested);
    connect(&_controller, &MyEquipmentsController::setAsideCopiesChanged, this, &SetAsideListBar::_refresh);
    // Has to come after the widgets are built, because it dereferences _frame and _message.
    setPagePalette(palette);
    // The signal tells of later changes only, so copies that already exist when the bar is made
    // are picked up here.
    _refresh();
}

SetAsideListBar::~SetAsideListBar() = default;

void SetAsideListBar::setPagePalette(const PagePalette& palette) {
    // HexArgb writes the alpha into the colour name; the default name format would drop it and the
    // 12% tint would become solid orange. The palette passed in does not touch the frame, only the
    // message text below.
    _frame->setStyleSheet(
        u"#setAsideFrame { background: %1; border: 1px solid %2; border-radius: 10px; }"_s.arg(
            PageColors::withOpacity(PageColors::kOrangeAccent, kTintOpacity).name(QColor::HexArgb),
            PageColors::kOrangeAccent.name(QColor::HexArgb)));
    QPalette colours = _message->palette();
    colours.setColor(QPalette::WindowText, palette.text);
    _message->setPalette(colours);
}

void SetAsideListBar::_refresh() {
    setVisible(!_controller.setAsideCopies().isEmpty());
}

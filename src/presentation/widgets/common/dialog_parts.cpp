/*
 * Builds the repeated pieces of a dialog (title row, labelled text field, row of buttons) and a
 * drop-down of groups that refills itself from an observed list. The builder functions keep no
 * state: each creates its widgets under the parent it is given and returns what the caller still
 * needs. GroupPicker does keep state: the held id outlives each refill of the entries, and a
 * refill reads it to decide which entry to show.
 */
#include "presentation/widgets/common/dialog_parts.h"

#include "core/display_text.h"
#include "domain/entities/text_limit.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/modal_dialog.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kCancel = u"Cancelar"_s;
constexpr int kTitlePx = 18;
constexpr int kTitleIcon = 22;
constexpr int kTitleGap = 8;
constexpr int kFieldLabelPx = 12;
constexpr int kFieldSpacing = 16;
constexpr int kLabelGap = 4;
} // namespace

namespace DialogParts {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // QLabel draws its text in the WindowText role. Starting from the label's own palette leaves
    // the other roles as they were.
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

QLabel* addTitle(QVBoxLayout* layout, QWidget* owner, const PagePalette& palette, QStringView iconName,
                 const QString& text, int width) {
    auto* row = new QHBoxLayout();
    row->setSpacing(kTitleGap);
    int room = width;
    if (!iconName.isEmpty()) {
        auto* icon = new QLabel(owner);
        icon->setPixmap(materialIcon(iconName, palette.accent, kTitleIcon).pixmap(kTitleIcon, kTitleIcon));
        row->addWidget(icon);
        // The icon and the gap after it come out of the title's share: a width of 400 leaves 400 -
        // (22 + 8) = 370 px for the text.
        room -= kTitleIcon + kTitleGap;
    }
    const QFont font = uiFont(kTitlePx, QFont::Bold);
    // The text is cut once, here, measured in the very font the label gets below. A later change
    // of the label's width does not cut it again.
    auto* title = new QLabel(QFontMetrics(font).elidedText(text, Qt::ElideRight, room), owner);
    title->setTextFormat(Qt::PlainText);
    title->setFont(font);
    // A tooltip guesses rich text like a label does; the name is outside text, so it goes in
    // escaped, shown exactly as it is.
    title->setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    row->addWidget(title, 1);
    layout->addLayout(row);
    layout->addSpacing(kFieldSpacing);
    return title;
}

QLabel* fieldLabel(const QString& text, const PagePalette& palette, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(kFieldLabelPx, QFont::Medium));
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, palette.subtext);
    label->setPalette(colors);
    return label;
}

QLineEdit* addTextField(QVBoxLayout* layout, QWidget* owner, const PagePalette& palette, const QString& label,
                        const QString& text) {
    QLabel* name = fieldLabel(label, palette, owner);
    layout->addWidget(name);
    layout->addSpacing(kLabelGap);
    auto* field = new QLineEdit(owner);
    // The label is the field's name for a screen reader, which otherwise reads "text" alone.
    name->setBuddy(field);
    // What is typed is stored, exported and read back: no text longer than a record holds.
    field->setMaxLength(int(kMaxTextLength));
    // The limit holds for this first text too: one that is longer is cut as it is set.
    field->setText(text);
    layout->addWidget(field);
    layout->addSpacing(kFieldSpacing);
    return field;
}

QPushButton* cancelButton(QWidget* parent) {
    auto* button = new QPushButton(kCancel, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* filledButton(const QString& text, const QColor& fill, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    // name() writes the colour as #rrggbb, so any transparency in `fill` is dropped.
    button->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                          " padding: 8px 18px; font-weight: bold; outline: none; }"_s.arg(fill.name()));
    return button;
}

ActionButtons addActionButtons(ModalDialog* dialog, const QString& confirmText, const QColor& fill) {
    ActionButtons buttons{cancelButton(dialog), filledButton(confirmText, fill, dialog)};
    // The dialog is also the context of the connection, so the lambda cannot run once the dialog
    // is gone.
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, [dialog] { dialog->dismiss(); });
    dialog->actionsLayout()->addWidget(buttons.cancel);
    dialog->actionsLayout()->addWidget(buttons.confirm);
    // Enter in a field confirms, exactly as a click on the button would: same checks, same banners.
    dialog->setDefaultButton(buttons.confirm);
    return buttons;
}

} // namespace DialogParts

// The list is held by reference and must outlive the picker.
GroupPicker::GroupPicker(const ObservableList<EquipmentGroup>& groups, QString heldId, QWidget* parent)
    : QComboBox(parent)
    , _groups(groups)
    , _heldId(std::move(heldId)) {
    _rebuild();
    // The kind of change is ignored: whatever happened to the list, all the entries are built
    // again.
    _watch = _groups.observe([this](const ListChange&) { _rebuild(); });
    // activated comes only from the user, unlike currentIndexChanged. With "b" held and only "a"
    // and "c" in the list, the box shows "a" while the held id stays "b".
    QObject::connect(this, &QComboBox::activated, this,
                     [this](int index) { _heldId = itemData(index).toString(); });
}

void GroupPicker::_rebuild() {
    // Filling the box moves its current entry; none of that is a choice of the user.
    const QSignalBlocker quiet(this);
    clear();
    // -1 means no match yet, so the first of several equal ids wins. It is also Qt's index for no
    // current entry, so an empty list needs no case of its own.
    int shown = -1;
    const auto& groups = _groups.items();
    for (int i = 0; i < groups.size(); ++i) {
        // The id goes along as the entry's data, which the activated handler reads back. An index
        // would not do as a lasting key, since it can stand for another group after a refill.
        addItem(displayText(groups[i].name()), groups[i].id());
        if (shown < 0 && groups[i].id() == _heldId)
            shown = i;
    }
    if (shown < 0 && !groups.isEmpty())
        shown = 0;
    setCurrentIndex(shown);
}

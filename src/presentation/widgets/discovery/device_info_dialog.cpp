/*
 * Builds a dialog of label and value rows under a picture that arrives later. The constructor lays
 * out the title, the picture box, the rows and the close button, and only then starts
 * _loadPicture, which needs the box to exist. The box is a stack of three pages, addressed by
 * index: 0 for loading, 1 for the image, 2 for unavailable. _loadPicture ends in _showPicture or
 * _showUnavailable, which switch the page and _pictureState together, unless the dialog is
 * destroyed first.
 */
#include "presentation/widgets/discovery/device_info_dialog.h"

#include "core/display_text.h"
#include "core/image_loader.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/spinner.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kTitle = u"Informações do dispositivo"_s;
const QString kUnavailable = u"Imagem indisponível"_s;
const QString kClose = u"Fechar"_s;

constexpr int kContentWidth = 500;
constexpr int kPictureHeight = 160;
constexpr int kPictureRadius = 12;
constexpr int kPictureInner = 12;
constexpr int kAfterPicture = 16;
constexpr int kLabelColumn = 110;
constexpr int kRowSpacing = 7;
constexpr int kTitlePx = 18;
constexpr int kLabelPx = 12;
constexpr int kValuePx = 13;
constexpr int kPlaceholderIcon = 48;
constexpr double kPlaceholderOpacity = 0.4;
constexpr int kTitleIcon = 22;
constexpr int kTitleTilePadding = 7;
constexpr int kTitleTileRadius = 8;
constexpr double kTitleTileTint = 0.12;
const QColor kDarkPictureBackground = QColor::fromRgba(0xFF0F172A);
const QColor kLightPictureBackground = QColor::fromRgba(0xFFF1F5F9);

// The title's information icon, on a rounded square of the accent at 12 %.
class TitleIconTile : public QWidget {
    Q_OBJECT

public:
    TitleIconTile(const QColor& accent, QWidget* parent)
        : QWidget(parent)
        , _accent(accent) {
        setObjectName(u"titleIcon"_s);
        // The icon plus its padding on both sides: 22 + 2 * 7 = 36 px square. paintEvent takes the
        // same padding off again, which leaves the icon its 22 px.
        setFixedSize(kTitleIcon + 2 * kTitleTilePadding, kTitleIcon + 2 * kTitleTilePadding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PageColors::withOpacity(_accent, kTitleTileTint));
        painter.drawRoundedRect(QRectF(rect()), kTitleTileRadius, kTitleTileRadius);
        paintMaterialIcon(painter,
                          QRectF(rect()).adjusted(kTitleTilePadding, kTitleTilePadding, -kTitleTilePadding,
                                                  -kTitleTilePadding),
                          u"info", _accent);
    }

private:
    QColor _accent;
};

// The framed box the picture sits in.
class PictureFrame : public QStackedWidget {
    Q_OBJECT

public:
    PictureFrame(const PagePalette& palette, QWidget* parent)
        : QStackedWidget(parent)
        , _palette(palette) {
        setFixedHeight(kPictureHeight);
        // The stack lays its pages out inside these margins, clear of the painted border: 160 - 2
        // * 12 = 136 px of height remain for a page. _showPicture reckons with the same margin.
        setContentsMargins(kPictureInner, kPictureInner, kPictureInner, kPictureInner);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_palette.line, 1));
        painter.setBrush(_palette.dark ? kDarkPictureBackground : kLightPictureBackground);
        // Inset by half the pen's width, so that the border is not cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPictureRadius,
                                kPictureRadius);
    }

private:
    PagePalette _palette;
};

} // namespace

// Keeps its brackets whatever the two parts hold, unlike adapterLine, which drops them when a part
// is missing.
QString DeviceInfoDialog::modelLine(const Device& device) {
    return displayText(device.nomeModelo()) + u"  (nº: "_s + displayText(device.modelo()) + u") "_s;
}

// Emptiness is judged on what displayText returns, not on the raw text. Both parts empty give
// kPlaceholder, and a single one stands alone without brackets: "Ethernet 2" with no address stays
// "Ethernet 2".
QString DeviceInfoDialog::adapterLine(const Device& device) {
    // The system names the adapter, and a user may name it anything.
    QString name = displayText(device.adapterName());
    QString address = displayText(device.localAddress());
    if (name.isEmpty() && address.isEmpty())
        return kPlaceholder;
    if (name.isEmpty())
        return address;
    if (address.isEmpty())
        return name;
    return name + u" ("_s + address + u')';
}

// The device is read only during construction: its texts are copied into _lines and its picture
// URL is passed on by value, so it need not outlive the call.
DeviceInfoDialog::DeviceInfoDialog(QWidget* page, const PagePalette& palette, const Device& device,
                                   std::shared_ptr<ImageLoader> images)
    : ModalDialog(page, palette, kContentWidth)
    , _images(std::move(images)) {
    auto* title = new QHBoxLayout();
    title->addWidget(new TitleIconTile(palette.accent, this));
    title->addWidget(DialogParts::plainLabel(kTitle, uiFont(kTitlePx, QFont::Bold), palette.text, this), 1);
    contentLayout()->addLayout(title);
    contentLayout()->addSpacing(16);

    contentLayout()->addWidget(_buildPictureBox());
    contentLayout()->addSpacing(kAfterPicture);
    // Kept as a member so that infoLines() reports the same texts the rows are built from.
    _lines = {
        {u"Host"_s, displayText(device.host())},         {u"Modelo"_s, modelLine(device)},
        {u"Endereço MAC"_s, displayText(device.mac())},  {u"Endereço IP"_s, displayText(device.ip())},
        {u"Porta"_s, displayText(device.porta())},       {u"Zira OS"_s, displayText(device.ziraOs())},
        {u"Hardware"_s, displayText(device.hardware())}, {u"Adaptador"_s, adapterLine(device)},
    };
    for (const auto& [label, value] : _lines)
        contentLayout()->addWidget(_buildInfoRow(label, value));

    auto* close = Buttons::textButton(kClose, palette.accent, this);
    QObject::connect(close, &QPushButton::clicked, this, [this] { dismiss(); });
    actionsLayout()->addWidget(close);
    // Closing is all there is to do here, so Enter does it as well as Escape.
    setDefaultButton(close);

    // The task is not awaited: the coroutine runs on by itself after the constructor returns. With
    // an empty URL it finishes right here, before the dialog is shown.
    _loadPicture(device.imageUrl());
}

QList<QPair<QString, QString>> DeviceInfoDialog::infoLines() const {
    return _lines;
}

// The order of the addWidget calls sets the page indices that _loadPicture, _showPicture and
// _showUnavailable use; a page inserted between them would shift those numbers.
QWidget* DeviceInfoDialog::_buildPictureBox() {
    const PagePalette& palette = pagePalette();
    _picture = new PictureFrame(palette, this);

    auto* loading = new QWidget(_picture);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new Spinner(palette.accent, loading), 0, Qt::AlignCenter);
    // Page 0, the one a stack shows first, so the spinner is up until the load ends.
    _picture->addWidget(loading);

    _image = new QLabel(_picture);
    _image->setAlignment(Qt::AlignCenter);
    // Page 1, left without a pixmap until _showPicture sets one.
    _picture->addWidget(_image);

    auto* unavailable = new QWidget(_picture);
    auto* column = new QVBoxLayout(unavailable);
    column->addStretch();
    auto* icon = new QLabel(unavailable);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(materialIcon(u"hardware", PageColors::withOpacity(palette.subtext, kPlaceholderOpacity),
                                 kPlaceholderIcon)
                        .pixmap(kPlaceholderIcon, kPlaceholderIcon));
    column->addWidget(icon);
    auto* text = DialogParts::plainLabel(kUnavailable, uiFont(12), palette.subtext, unavailable);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    // Page 2, complete from the start, so that showing it needs nothing but the index.
    _picture->addWidget(unavailable);
    return _picture;
}

QWidget* DeviceInfoDialog::_buildInfoRow(const QString& label, const QString& value) {
    const PagePalette& palette = pagePalette();
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, kRowSpacing, 0, kRowSpacing);
    auto* name = DialogParts::plainLabel(label, uiFont(kLabelPx, QFont::Medium), palette.subtext, row);
    // A fixed width lines the values up in one column across rows that are separate widgets with
    // layouts of their own.
    name->setFixedWidth(kLabelColumn);
    layout->addWidget(name, 0, Qt::AlignTop);
    auto* text = DialogParts::plainLabel(value, uiFont(kValuePx, QFont::DemiBold), palette.text, row);
    // A long value wraps within its column; the top alignment of both labels keeps the name level
    // with its first line.
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

// The URL is taken by value because the coroutine outlives the caller's argument: a reference
// could dangle after the first suspension.
QCoro::Task<> DeviceInfoDialog::_loadPicture(QString url) {
    if (url.isEmpty()) {
        _showUnavailable();
        co_return;
    }
    _picture->setCurrentIndex(0);
    QPointer<DeviceInfoDialog> self(this);
    // A copy of the shared pointer in the coroutine's frame keeps the loader alive during the
    // load, even if the dialog and its _images are gone by then.
    const auto images = _images;
    const std::optional<QImage> image = co_await images->load(QUrl(url));
    // The dialog may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    // No result and a null image both count as a failure.
    if (image && !image->isNull())
        _showPicture(*image);
    else
        _showUnavailable();
}

void DeviceInfoDialog::_showPicture(const QImage& image) {
    // The room inside the margins is 476 x 136. An 800 x 400 image is limited by its height, 136 /
    // 400 = 0.34, and becomes 272 x 136; a smaller image is enlarged by the same rule.
    const QSize room(kContentWidth - 2 * kPictureInner, kPictureHeight - 2 * kPictureInner);
    _image->setPixmap(QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    _picture->setCurrentIndex(1);
    _pictureState = PictureState::Shown;
}

void DeviceInfoDialog::_showUnavailable() {
    _picture->setCurrentIndex(2);
    _pictureState = PictureState::Unavailable;
}

#include "device_info_dialog.moc"

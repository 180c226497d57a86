#include "presentation/widgets/common/page_header.h"

#include "presentation/shell/shell_texts.h"
#include "presentation/widgets/common/accessible_parts.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/material_icons.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace ShellTexts;

namespace {
// Drawn at 30 px with a 60 px sibling (logo_header@2x.png) that QIcon picks at 2x and scales
// down from at 125-175 %: sharp at every scale, and nothing to scale at 100 % or 200 %.
const QString kLogoResource = u":/assets/logo_header.png"_s;

constexpr int kSidePadding = 24;
constexpr int kLogoBox = 44;
constexpr int kLogoImage = 30;
constexpr int kLogoRadius = 10;
constexpr double kLogoTint = 0.12;
constexpr int kTitlePx = 18;
constexpr int kVersionPx = 11;
constexpr int kTabPx = 12;
constexpr int kTabPaddingX = 18;
constexpr int kTabHeight = 36;
constexpr int kTrackPadding = 4;
constexpr int kThemeIcon = 22;
// The least room between the tabs and the brand or the theme switch, where the band is too narrow
// to centre the tabs (a small display at a large scale).
constexpr int kTabsClearance = 16;
} // namespace

PageHeader::PageHeader(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(kHeight);

    _brand = new QWidget(this);
    _brand->setObjectName(u"brand"_s);
    auto* brandLayout = new QHBoxLayout(_brand);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    brandLayout->setSpacing(12);
    _logo = new QLabel(_brand);
    _logo->setFixedSize(kLogoBox, kLogoBox);
    _logo->setAlignment(Qt::AlignCenter);
    _logo->setPixmap(QIcon(kLogoResource).pixmap(QSize(kLogoImage, kLogoImage), devicePixelRatioF()));
    brandLayout->addWidget(_logo);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    _title = new QLabel(kTitle, _brand);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(uiFont(kTitlePx, QFont::Bold));
    _version = new QLabel(kVersion, _brand);
    _version->setTextFormat(Qt::PlainText);
    _version->setFont(uiFont(kVersionPx));
    titles->addStretch();
    titles->addWidget(_title);
    titles->addWidget(_version);
    titles->addStretch();
    brandLayout->addLayout(titles);

    _tabs = new TabSwitcher(this);
    _tabs->setObjectName(u"tabSwitcher"_s);
    connect(_tabs, &TabSwitcher::tabRequested, this, &PageHeader::tabRequested);

    _themeButton = Buttons::toolbarButton(kThemeIcon, this);
    _themeButton->setObjectName(u"themeButton"_s);
    connect(_themeButton, &QToolButton::clicked, this, &PageHeader::themeToggleRequested);
    setPagePalette(_palette);
}

void PageHeader::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    QPalette colors = _title->palette();
    colors.setColor(QPalette::WindowText, palette.text);
    _title->setPalette(colors);
    colors.setColor(QPalette::WindowText, palette.subtext);
    _version->setPalette(colors);
    _tabs->setPagePalette(palette);
    // The switch offers the other theme: a sun while dark, a moon while light.
    _themeButton->setIcon(
        materialIcon(palette.dark ? u"light_mode" : u"dark_mode", palette.text, kThemeIcon));
    _themeButton->setToolTip(palette.dark ? kLightModeTip : kDarkModeTip);
    _themeButton->setAccessibleName(_themeButton->toolTip()); // an icon alone says nothing to a screen reader
    update();
}

void PageHeader::setActiveTab(int tab) {
    _tabs->setActiveTab(tab);
}

QSize PageHeader::minimumSizeHint() const {
    const int width = kSidePadding + _brand->sizeHint().width() + kTabsClearance + _tabs->sizeHint().width() +
                      kTabsClearance + _themeButton->sizeHint().width() + kSidePadding;
    return {width, kHeight};
}

void PageHeader::resizeEvent(QResizeEvent*) {
    const QSize brand = _brand->sizeHint();
    _brand->setGeometry(kSidePadding, (height() - brand.height()) / 2, brand.width(), brand.height());
    const QSize theme = _themeButton->sizeHint();
    const int themeLeft = width() - kSidePadding - theme.width();
    _themeButton->setGeometry(themeLeft, (height() - theme.height()) / 2, theme.width(), theme.height());
    // Centred in the band, unless that would put them over the title or the switch.
    const QSize tabs = _tabs->sizeHint();
    const int centred = (width() - tabs.width()) / 2;
    const int left = std::min(std::max(centred, _brand->geometry().right() + 1 + kTabsClearance),
                              themeLeft - kTabsClearance - tabs.width());
    _tabs->setGeometry(left, (height() - tabs.height()) / 2, tabs.width(), tabs.height());
}

void PageHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), _palette.surface);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PageColors::withOpacity(_palette.accent, kLogoTint));
    painter.drawRoundedRect(QRectF(_logo->geometry().translated(_brand->pos())), kLogoRadius, kLogoRadius);
    // No rule under the band: the change from the band's colour to the page's marks its edge.
}

TabSwitcher::TabSwitcher(QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab like any control (a click gives it no focus ring); Left and Right change the tab.
    setFocusPolicy(Qt::TabFocus);
    installAccessibleParts();
    setAccessibleName(kTabsName);
    setAccessibleDescription(kTabsDescription);
}

int TabSwitcher::tabCount() const {
    return int(kTabLabels.size());
}

QString TabSwitcher::tabLabel(int tab) const {
    return kTabLabels.value(tab);
}

void TabSwitcher::_announceActiveTab() {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, hasFocus() ? QAccessible::Focus : QAccessible::Selection);
    event.setChild(_active);
    QAccessible::updateAccessibility(&event);
}

void TabSwitcher::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    update();
}

void TabSwitcher::setActiveTab(int tab) {
    if (tab == _active)
        return;
    _active = tab;
    _announceActiveTab();
    update();
}

void TabSwitcher::keyPressEvent(QKeyEvent* event) {
    const int count = int(kTabLabels.size());
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = event->key() == Qt::Key_Right ? 1 : count - 1;
        emit tabRequested((_active + step) % count);
        return;
    }
    case Qt::Key_Home:
        emit tabRequested(0);
        return;
    case Qt::Key_End:
        emit tabRequested(count - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TabSwitcher::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The list took the keyboard; what the reader should say is the tab it is on.
    _announceActiveTab();
    update();
}

void TabSwitcher::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

QSize TabSwitcher::sizeHint() const {
    const QFontMetrics metrics(uiFont(kTabPx, QFont::Bold));
    int width = 2 * kTrackPadding;
    for (const auto& label : kTabLabels)
        width += metrics.horizontalAdvance(label) + 2 * kTabPaddingX;
    return {width, kTabHeight + 2 * kTrackPadding};
}

QRect TabSwitcher::tabRect(int tab) const {
    const QFontMetrics metrics(uiFont(kTabPx, QFont::Bold));
    int x = kTrackPadding;
    for (int i = 0; i < kTabLabels.size(); ++i) {
        const int w = metrics.horizontalAdvance(kTabLabels[i]) + 2 * kTabPaddingX;
        if (i == tab)
            return {x, kTrackPadding, w, kTabHeight};
        x += w;
    }
    return {};
}

void TabSwitcher::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_palette.band);
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    painter.setFont(uiFont(kTabPx, QFont::Bold));
    for (int i = 0; i < kTabLabels.size(); ++i) {
        const QRect area = tabRect(i);
        if (i == _active) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(_palette.accent);
            painter.drawRoundedRect(area, area.height() / 2.0, area.height() / 2.0);
        }
        painter.setPen(i == _active ? QColor(Qt::white) : _palette.text);
        painter.drawText(area, Qt::AlignCenter, kTabLabels[i]);
    }
    if (hasFocus()) {
        // Where the keyboard is: a ring in the text colour around the active tab.
        const QRectF ring = QRectF(tabRect(_active)).adjusted(-1, -1, 1, 1);
        painter.setPen(QPen(_palette.text, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}

void TabSwitcher::mouseReleaseEvent(QMouseEvent* event) {
    for (int i = 0; i < kTabLabels.size(); ++i) {
        if (tabRect(i).contains(event->position().toPoint())) {
            emit tabRequested(i);
            return;
        }
    }
}

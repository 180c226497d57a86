#pragma once

#include "presentation/theme/page_palette.h"

#include <QWidget>

class QLabel;
class QToolButton;
class TabSwitcher;

// The band across the top of the page: logo, title and version; the two tabs; the theme switch.
// It shows what it is told and asks the page for the rest.
class PageHeader : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageHeader)

public:
    static constexpr int kHeight = 80;

    explicit PageHeader(QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    void setActiveTab(int tab);
    // The brand, the tabs and the theme switch side by side, none over another.
    QSize minimumSizeHint() const override;

signals:
    void tabRequested(int tab);
    void themeToggleRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PagePalette _palette = PagePalette::forTheme(true);
    QWidget* _brand;
    QLabel* _title;
    QLabel* _version;
    QLabel* _logo;
    TabSwitcher* _tabs;
    QToolButton* _themeButton;
};

// The two tabs on a rounded track; the active one is filled with the accent. Screen readers see a
// tab list with a named tab for each page (installAccessibleParts).
class TabSwitcher : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TabSwitcher)

public:
    explicit TabSwitcher(QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    void setActiveTab(int tab);
    int activeTab() const { return _active; }
    int tabCount() const;
    QString tabLabel(int tab) const;
    QRect tabRect(int tab) const;
    QSize sizeHint() const override;

signals:
    void tabRequested(int tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Tells a screen reader which tab is now the one to read.
    void _announceActiveTab();

    PagePalette _palette = PagePalette::forTheme(true);
    int _active = 0;
};

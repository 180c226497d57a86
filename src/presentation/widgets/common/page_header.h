#pragma once

#include "presentation/theme/page_palette.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class TabSwitcher;

// The band across the top of the page: logo, title and version; the two tabs; the theme switch.
class PageHeader : public QWidget {
public:
    static constexpr int kHeight = 80;

    PageHeader(std::function<void(int)> chooseTab, std::function<void()> toggleTheme,
               QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    void setActiveTab(int tab);
    QToolButton* themeButton() const { return _themeButton; }
    // The tab buttons' areas, for tests that click them.
    QRect tabRect(int tab) const;
    TabSwitcher* tabSwitcher() const { return _tabs; }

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
    std::function<void()> _toggleTheme;
};

// The two tabs on a rounded track; the active one is filled with the accent.
class TabSwitcher : public QWidget {
public:
    explicit TabSwitcher(std::function<void(int)> chooseTab, QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);
    void setActiveTab(int tab);
    int activeTab() const { return _active; }
    QRect tabRect(int tab) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(int)> _chooseTab;
    PagePalette _palette = PagePalette::forTheme(true);
    int _active = 0;
};

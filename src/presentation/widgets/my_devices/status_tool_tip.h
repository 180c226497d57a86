#pragma once

#include "presentation/theme/page_palette.h"

#include <QList>
#include <QString>
#include <QWidget>

// The tooltip of a saved device's status dot: "Online" or "Offline", the latest test results as
// a strip of small squares (oldest first), its availability over the last 24 hours, and when the
// device was last seen. Drawn by hand, so
// that the strip has its colours and every text is plain.
class StatusToolTip : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString state;
        QList<bool> results;    // oldest first, true for a test that connected
        QString lastSeen;       // empty when the device has not answered since start-up
        QString availability{}; // the last 24 hours from the history, once it has been read
        // The same as one text, for tests and screen readers: the strip as ● and ○.
        QString text() const;
    };

    explicit StatusToolTip(QWidget* owner);

    void setPagePalette(const PagePalette& palette);
    // Shows `content` just below and right of `globalPos`, inside the screen.
    void showContent(const Content& content, const QPoint& globalPos);
    // New results while it shows, in place.
    void setContent(const Content& content);
    const Content& content() const { return _content; }
    // Where the square of result `index` is drawn, for tests.
    QRect squareRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content _content;
    PagePalette _palette = PagePalette::forTheme(true);
};

#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// A ring in the accent around a control that paints itself without a focus mark, shown while
// the control has the focus after a move of the keyboard (Tab, Shift+Tab, a shortcut, the return
// from a dialog closed with a key) and gone
// when the focus leaves or came by a click. It lies over the control's parent, around the
// control, and lets every click through. It is drawn on `host`, an ancestor of the control with
// room around it, so that the ring is not cut off at the edges of the control's own row.
class FocusRing : public QWidget {
    Q_OBJECT

public:
    FocusRing(QWidget* control, QWidget* host, int radius);

    void setColor(const QColor& color);
    const QColor& color() const { return _color; }
    QWidget* control() const { return _control; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _place();

    QPointer<QWidget> _control;
    QPointer<QWidget> _host;
    int _radius;
    QColor _color;
};

/*
 * Declares a square widget whose own timer advances the angle that paintEvent draws from, for as
 * long as it lives.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A turning arc: something is under way.
class Spinner : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spinner)

public:
    explicit Spinner(QColor color, QWidget* parent = nullptr, int size = 28, int stroke = 2);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
    int _stroke;
    int _angle = 0;
    QTimer _timer;
};

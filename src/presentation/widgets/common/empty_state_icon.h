#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// The large pale icon above an empty list's title: one of the icon font's icons at a fixed size.
class EmptyStateIcon : public QWidget {
    Q_OBJECT

public:
    EmptyStateIcon(QString iconName, int size, const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _iconName;
    QColor _color;
};

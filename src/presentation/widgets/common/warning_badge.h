#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A warning shown beside the found-devices card: an icon, a caption and a count line, in the
// colour of the warning. Hidden, and taking no space, while its count is zero. A screen reader
// reads the caption and the count line.
class WarningBadge : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WarningBadge)

public:
    WarningBadge(QString iconName, QColor warningColor, QString caption, QWidget* parent = nullptr);

    void setColors(QColor surface, QColor text);
    // Shows "<count><suffix>" as the count line, or hides the badge for zero.
    void setCount(int count, const QString& suffix);
    const QString& countLine() const { return _countLine; }
    const QString& caption() const { return _caption; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _iconName;
    QColor _warningColor;
    QString _caption;
    QString _countLine;
    QColor _surface;
    QColor _text;
};

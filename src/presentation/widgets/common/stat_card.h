#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

// A statistics card: an icon on a tinted tile, a label, and a value read from a source each
// time the card is refreshed. A screen reader reads the label and the value.
class StatCard : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatCard)

public:
    struct Colors {
        QColor surface;
        QColor line;
        QColor label;
        QColor value;
    };

    StatCard(QString label, std::function<QString()> valueSource, QString iconName, QColor iconColor,
             Colors colors, QWidget* parent = nullptr);

    void setColors(Colors colors);
    // Reads the value source again and redraws when the text changed.
    void refresh();
    const QString& valueText() const { return _value; }
    const QString& label() const { return _label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _nameForReaders();

    QString _label;
    std::function<QString()> _valueSource;
    QString _iconName;
    QColor _iconColor;
    Colors _colors;
    QString _value;
};

/*
 * Captures what is sent to a QPainter as lists of texts and fill colours. A painter opened on the
 * device draws through the engine the device holds, which keeps the latest pen and brush from
 * state updates and reads them as each text or shape arrives, so entries follow drawing order.
 * Beginning another painter clears nothing: its drawing is added to the same record, which lives
 * as long as the device.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTextItem>

#include <algorithm>
#include <limits>
#include <optional>

// What a painter drew: each text with its font and colour, and the colour of each filled shape.
// Lets a test ask what a painted widget shows ("Sem Nome" in 13 px, the MAC in red) without
// comparing pixels, which differ with the fonts of the machine.
struct PaintedText {
    QString text;
    QFont font;
    QColor color;
};

struct PaintRecord {
    QList<PaintedText> texts;
    QList<QColor> fills;

    // The first text drawn with exactly these characters, and in `color` when one is given.
    std::optional<PaintedText> text(const QString& characters, std::optional<QColor> color = {}) const {
        // Colours must match in alpha too, so half-transparent red is not found as opaque red.
        // Wrapped text reaches the engine in pieces, one entry each, and is not found by its whole
        // string.
        for (const auto& drawn : texts) {
            if (drawn.text == characters && (!color || drawn.color == *color))
                return drawn;
        }
        return std::nullopt;
    }
    int fillCount(const QColor& color) const { return int(std::count(fills.cbegin(), fills.cend(), color)); }
    bool hasFill(const QColor& color) const { return fillCount(color) > 0; }

    // For failure messages.
    QString describe() const {
        // A font sized in points shows as -1px.
        QString result;
        for (const auto& drawn : texts)
            result += QStringLiteral("\"%1\" %2 %3px; ")
                          .arg(drawn.text, drawn.color.name(QColor::HexArgb))
                          .arg(drawn.font.pixelSize());
        return result;
    }
};

class RecordingPaintEngine : public QPaintEngine {
public:
    RecordingPaintEngine()
        : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only what is flagged dirty has changed; the rest must keep its stored value for later draws.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyPen)
            _pen = state.pen();
        if (state.state() & DirtyBrush)
            _brush = state.brush();
    }
    void drawTextItem(const QPointF&, const QTextItem& item) override {
        // QPainter draws text in the pen's colour, not the brush's.
        record.texts.append({item.text(), item.font(), _pen.color()});
    }
    void drawPath(const QPainterPath&) override { recordFill(); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode mode) override {
        // A polyline is an open stroke with no inside, so it is no fill even while a brush is set.
        if (mode != PolylineMode)
            recordFill();
    }
    void drawRects(const QRectF*, int count) override {
        // One call may carry several rectangles: three in one call count as three fills.
        for (int i = 0; i < count; ++i)
            recordFill();
    }
    // Pictures leave no trace in the record.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    PaintRecord record;

private:
    void recordFill() {
        // Without a brush a shape is only an outline.
        if (_brush.style() != Qt::NoBrush)
            record.fills.append(_brush.color());
    }

    QPen _pen;
    QBrush _brush;
};

class RecordingPaintDevice : public QPaintDevice {
public:
    explicit RecordingPaintDevice(QSize size)
        : _size(size) {}
    ~RecordingPaintDevice() override = default;

    QPaintEngine* paintEngine() const override { return &_engine; }
    const PaintRecord& record() const { return _engine.record; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        constexpr int kDpi = 96;
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            // An inch is 25.4 mm, kept in whole numbers: 1000 pixels give 254000 / 960 = 264 mm.
            return _size.width() * 254 / (10 * kDpi);
        case PdmHeightMM:
            return _size.height() * 254 / (10 * kDpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kDpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize _size;
    // Mutable because the const paintEngine() must hand out a pointer the painter can write
    // through.
    mutable RecordingPaintEngine _engine;
};

#pragma once

#include "presentation/theme/page_palette.h"

#include <QAbstractButton>
#include <QTimer>

// The scan button: "Procurar Dispositivos" with a magnifier, or, while a scan runs, a spinner
// and "Escaneando..." on a disabled button.
class ScanButton : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanButton)

public:
    explicit ScanButton(QWidget* parent = nullptr);

    void setScanning(bool scanning);
    bool isScanning() const { return _scanning; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _scanning = false;
    int _spinnerAngle = 0;
    QTimer _spinnerTimer;
};

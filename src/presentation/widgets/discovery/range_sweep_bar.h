#pragma once

#include "presentation/theme/page_palette.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class RangeSweepController;

// "Buscar em faixa de IP" under the control bar: the ranges to sweep (the last ones offered), the
// rate, the button; a refusal's message under them; while a sweep runs, its progress, the devices
// found, the time left and "Cancelar" instead.
class RangeSweepBar : public QWidget {
    Q_OBJECT

public:
    static inline const QString kSweepLabel = QStringLiteral("Buscar em faixa de IP");
    static inline const QString kFieldPlaceholder = QStringLiteral("10.20.0.0/24, 10.20.1.10-200");
    static inline const QString kRateSuffix = QStringLiteral(" pedidos/s");
    static inline const QString kRateLabel = QStringLiteral("Ritmo do envio");
    static inline const QString kCancel = QStringLiteral("Cancelar");
    static inline const QString kProgress =
        QStringLiteral("%1 de %2 endereços · %3 dispositivo(s) encontrado(s) · cerca de %4 s restantes");
    static inline const QString kCancelled =
        QStringLiteral("Busca em faixa cancelada: %1 de %2 endereços enviados, "
                       "%3 dispositivo(s) encontrado(s).");
    static inline const QString kDone =
        QStringLiteral("Busca em faixa concluída: %1 endereços, %2 dispositivo(s) encontrado(s).");
    static inline const QString kFailed = QStringLiteral("A busca em faixa não pôde enviar: %1");

    explicit RangeSweepBar(RangeSweepController& controller, QWidget* parent = nullptr);

    void setPagePalette(const PagePalette& palette);

private:
    void _start();
    void _showRunning(bool running);
    void _showProgress();
    void _showRemembered();
    void _showFinished(bool cancelled, const QString& failure);
    void _showMessage(const QString& text, bool isError);

    RangeSweepController& _controller;
    PagePalette _palette = PagePalette::forTheme(true);
    QComboBox* _field = nullptr;
    QSpinBox* _rate = nullptr;
    QPushButton* _startButton = nullptr;
    QLabel* _message = nullptr;
    QWidget* _progressRow = nullptr;
    QProgressBar* _progress = nullptr;
    QLabel* _status = nullptr;
    QPushButton* _cancelButton = nullptr;
    bool _messageIsError = false;
    // The time left moves on its own in the replies' window, with no send to report it.
    QTimer _clock;
};

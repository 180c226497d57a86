#pragma once

#include "presentation/widgets/common/modal_dialog.h"

#include <QString>
#include <QTimer>

#include <functional>

class QPlainTextEdit;
class QPushButton;

// "Diagnóstico da busca": the last scan told in plain text, kept up to date while it is open (late
// replies still come in), with a button that copies the whole report for support.
class ScanDiagnosisDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanDiagnosisDialog)

public:
    // `report` gives the report's text each time it is asked.
    ScanDiagnosisDialog(QWidget* page, const PagePalette& palette, std::function<QString()> report);

    QString reportText() const;

    // How often the text is asked again while the dialog is open.
    static constexpr int kRefreshMs = 500;

private:
    void _refresh();

    std::function<QString()> _report;
    QPlainTextEdit* _text = nullptr;
    QPushButton* _copy = nullptr;
    QTimer _refreshTimer;
};

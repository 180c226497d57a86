#pragma once

#include "core/coalesced_call.h"
#include "core/subscription.h"
#include "presentation/widgets/common/modal_dialog.h"

#include <QString>

#include <chrono>
#include <functional>

class QTextEdit;
class QPushButton;

// "Diagnóstico da busca": the last scan told in plain text, kept up to date while it is open (late
// replies still come in), with a button that copies the whole report for support.
class ScanDiagnosisDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanDiagnosisDialog)

public:
    // `report` gives the report's text each time it is asked; `observe` subscribes to the
    // report's changes.
    using Observe = std::function<Subscription(std::function<void()>)>;
    ScanDiagnosisDialog(QWidget* page, const PagePalette& palette, std::function<QString()> report,
                        const Observe& observe);

    // The whole report as it is copied, with its title line, which the dialog shows as its own
    // title rather than twice.
    QString reportText() const;

    // The text is asked again only when the report changed, and no sooner than this after the
    // last time: under a flood of replies the figures move a few times a second, and the window
    // stays free for the reader.
    static constexpr std::chrono::milliseconds kMinRefreshInterval{250};

private:
    void _refresh();

    std::function<QString()> _report;
    QTextEdit* _text = nullptr;
    QString _reportText;
    QPushButton* _copy = nullptr;
    CoalescedCall _refreshCall{[this] { _refresh(); }, kMinRefreshInterval};
    Subscription _reportWatch;
};

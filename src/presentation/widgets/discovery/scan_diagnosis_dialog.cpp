#include "presentation/widgets/discovery/scan_diagnosis_dialog.h"

#include "presentation/shell/notice.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/dialog_parts.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kTitle = u"Diagnóstico da busca"_s;
const QString kCopy = u"Copiar relatório"_s;
const QString kClose = u"Fechar"_s;
const QString kCopiedTitle = u"Sucesso"_s;
const QString kCopiedMessage = u"Relatório copiado para a área de transferência."_s;
constexpr int kContentWidth = 640;
constexpr int kTextHeight = 380;
constexpr int kTextPx = 12;
} // namespace

ScanDiagnosisDialog::ScanDiagnosisDialog(QWidget* page, const PagePalette& palette,
                                         std::function<QString()> report, const Observe& observe)
    : ModalDialog(page, palette, kContentWidth)
    , _report(std::move(report)) {
    setObjectName(u"scanDiagnosisDialog"_s);
    DialogParts::addTitle(contentLayout(), this, palette, u"wifi_find", kTitle, kContentWidth);

    // A plain-text editor never reads markup: the report is shown exactly as it is copied.
    _text = new QPlainTextEdit(this);
    _text->setObjectName(u"scanDiagnosisText"_s);
    _text->setReadOnly(true);
    _text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kTextPx);
    _text->setFont(font);
    _text->setFixedHeight(kTextHeight);
    QPalette colors = _text->palette();
    colors.setColor(QPalette::Base, palette.pageBackground);
    colors.setColor(QPalette::Text, palette.text);
    _text->setPalette(colors);
    _text->setAccessibleName(kTitle);
    contentLayout()->addWidget(_text);

    auto* close = Buttons::textButton(kClose, palette.subtext, this);
    QObject::connect(close, &QPushButton::clicked, this, [this] { dismiss(); });
    actionsLayout()->addWidget(close);
    _copy = DialogParts::filledButton(kCopy, palette.accent, this);
    _copy->setObjectName(u"copyDiagnosisButton"_s);
    QObject::connect(_copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(reportText());
        notify(kCopiedTitle, kCopiedMessage);
    });
    actionsLayout()->addWidget(_copy);
    setDefaultButton(_copy);

    _refresh();
    _reportWatch = observe([this] { _refreshCall.request(); });
}

QString ScanDiagnosisDialog::reportText() const {
    return _text->toPlainText() + u'\n';
}

void ScanDiagnosisDialog::_refresh() {
    QString text = _report();
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text == _text->toPlainText())
        return; // leaves the reader's selection alone
    const int scrolled = _text->verticalScrollBar()->value();
    _text->setPlainText(text);
    _text->verticalScrollBar()->setValue(scrolled);
}

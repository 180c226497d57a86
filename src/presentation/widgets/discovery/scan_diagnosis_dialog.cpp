#include "presentation/widgets/discovery/scan_diagnosis_dialog.h"

#include "presentation/shell/notice.h"
#include "presentation/widgets/common/buttons.h"
#include "presentation/widgets/common/dialog_parts.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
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
const QString kBullet = u"- "_s;

// The report without its title line and the blank line after it: the dialog's own title says it.
QString withoutTitle(const QString& report) {
    if (!report.startsWith(kTitle + u'\n'))
        return report;
    QString body = report.mid(kTitle.size() + 1);
    if (body.startsWith(u'\n'))
        body.remove(0, 1);
    return body;
}

// Lines that wrap go on under their own text, past the leading spaces and a list dash, so a cause
// that takes two lines still reads as one item of its list. The spaces stay in the text, which
// is what is copied.
void hangWrappedLines(QTextEdit& edit) {
    const qreal space = QFontMetricsF(edit.font()).horizontalAdvance(u' ');
    QTextCursor cursor(edit.document());
    cursor.beginEditBlock();
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        qsizetype hang = 0;
        while (hang < line.size() && line.at(hang) == u' ')
            ++hang;
        if (QStringView(line).mid(hang).startsWith(kBullet))
            hang += kBullet.size();
        if (hang == 0)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setLeftMargin(qreal(hang) * space);
        format.setTextIndent(-qreal(hang) * space);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}
} // namespace

ScanDiagnosisDialog::ScanDiagnosisDialog(QWidget* page, const PagePalette& palette,
                                         std::function<QString()> report, const Observe& observe)
    : ModalDialog(page, palette, kContentWidth)
    , _report(std::move(report)) {
    setObjectName(u"scanDiagnosisDialog"_s);
    DialogParts::addTitle(contentLayout(), this, palette, u"wifi_find", kTitle, kContentWidth);

    // Filled with setPlainText only, so no markup is ever read: the report shows as it is copied.
    _text = new QTextEdit(this);
    _text->setObjectName(u"scanDiagnosisText"_s);
    _text->setReadOnly(true);
    _text->setAcceptRichText(false);
    _text->setLineWrapMode(QTextEdit::WidgetWidth);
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
    return _reportText;
}

void ScanDiagnosisDialog::_refresh() {
    QString report = _report();
    if (!report.endsWith(u'\n'))
        report.append(u'\n');
    if (report == _reportText)
        return; // leaves the reader's selection alone
    _reportText = report;
    QString shown = withoutTitle(report);
    shown.chop(1);
    const int scrolled = _text->verticalScrollBar()->value();
    _text->setPlainText(shown);
    {
        // One change for whoever follows the text, not two.
        const QSignalBlocker quiet(_text);
        hangWrappedLines(*_text);
    }
    _text->verticalScrollBar()->setValue(scrolled);
}

/*
 * Shows how a saved device answered over the last day and the last week, and writes the chosen
 * range to a CSV file. The constructor fixes one present moment in _nowMs, builds the widgets over
 * a placeholder week and starts _load, which swaps in the real week once it has been read. Day and
 * week are both cut from that single _week, so a change of range needs no second read. _show
 * redraws from _week, _range and _loaded, and both setRange and _load call it. _export works on a
 * snapshot of the range, because the dialog may change or close while a file name is being chosen.
 */
#include "presentation/widgets/my_devices/history_dialog.h"

#include "core/display_text.h"
#include "core/whole_file.h"
#include "data/exports/device_list_export.h"
#include "data/exports/reachability_history_export.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "presentation/widgets/common/dialog_parts.h"
#include "presentation/widgets/common/ui_fonts.h"
#include "presentation/widgets/my_devices/history_charts.h"
#include "presentation/widgets/my_devices/my_devices_texts.h"
#include "presentation/widgets/my_devices/reachability_texts.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kContentWidth = 640;
constexpr int kSectionPx = 12;
constexpr int kFigurePx = 13;
constexpr int kSmallPx = 11;
constexpr int kSectionGap = 10;
constexpr int kLegendDotPx = 10;
// The cast on the first factor makes the whole product 64-bit, the same width as the epoch
// milliseconds these spans are subtracted from.
constexpr qint64 kHourMs = qint64(3600) * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;

// What each range shows: how far back, how far apart the labels are, how wide a chart interval is.
struct RangeShape {
    qint64 spanMs;
    qint64 tickMs;
    qint64 bucketMs;
};
// A bucket of 15 minutes is 900,000 ms, so the day's 86,400,000 ms give 96 chart intervals; the
// week's 168 hours in buckets of 2 hours give 84. The two charts thus have a similar density.
constexpr RangeShape kDayShape{kDayMs, 6 * kHourMs, qint64(15) * 60'000};
constexpr RangeShape kWeekShape{7 * kDayMs, kDayMs, 2 * kHourMs};

const QString kTitlePrefix = u"Histórico de \""_s;
const QString kDayTitle = u"Últimas 24 horas"_s;
const QString kWeekTitle = u"Últimos 7 dias"_s;
const QString kDayButton = u"24 horas"_s;
const QString kWeekButton = u"7 dias"_s;
const QString kLoading = u"Carregando histórico…"_s;
const QString kUnwatched = u"Não monitorado"_s;
const QString kLatencyTitle = u"Tempo de conexão (mínimo, média e máximo por intervalo)"_s;
const QString kExportText = u"Exportar CSV"_s;
const QString kCloseText = u"Fechar"_s;
const QString kExportedTitle = u"Sucesso"_s;
const QString kExportedMessage = u"Histórico exportado com sucesso!"_s;
const QString kErrorTitle = u"Erro"_s;
const QString kExportErrorMessage = u"Não foi possível exportar o histórico: "_s;
const QString kNoticeTitle = u"Atenção"_s;
const QString kNothingToExport = u"Não há medições neste período para exportar."_s;
const QString kWritesFailingNote =
    u"O histórico não está sendo gravado no disco: os resultados desta sessão ficam na "
    "memória e serão gravados quando for possível."_s;
const QString kSizeLimitNote =
    u"O histórico atingiu o tamanho máximo do arquivo: os registros mais antigos foram apagados."_s;
const QString kNewerVersionNote =
    u"O histórico foi gravado por uma versão mais nova do programa e não é alterado: os "
    "resultados desta sessão ficam só na memória."_s;

// What the history's file is going through, one sentence each; empty when all is well.
QString storageNote(const ReachabilityTimeline& timeline) {
    QStringList notes;
    if (timeline.has(HistoryCondition::NewerVersion))
        notes.append(kNewerVersionNote);
    else if (timeline.has(HistoryCondition::WritesFailing))
        notes.append(kWritesFailingNote);
    if (timeline.has(HistoryCondition::SizeLimitReached))
        notes.append(kSizeLimitNote);
    return notes.join(u'\n');
}

// A small square of a state's colour and its name.
class LegendEntry : public QWidget {
public:
    // The size is fixed from the same font that paintEvent uses: 10 px of square, 6 px of gap, the
    // text's width and 2 px to spare. A change to the font or the gap has to be made in both
    // places, or the text is cut. The text is painted and not held by a label, so the accessible
    // name is what a screen reader gets.
    LegendEntry(WatchState state, const QString& text, const QColor& textColor, QWidget* parent)
        : QWidget(parent)
        , _color(HistoryTimelineBar::colorOf(state))
        , _text(text)
        , _textColor(textColor) {
        setAccessibleName(text);
        const QFontMetrics metrics(uiFont(kSmallPx));
        setFixedSize(kLegendDotPx + 6 + metrics.horizontalAdvance(text) + 2, metrics.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        // Centres the square on the text's height in floating point: with a height of 15 px its
        // top is at 2.5, which antialiasing can draw.
        painter.drawRoundedRect(QRectF(0, (height() - kLegendDotPx) / 2.0, kLegendDotPx, kLegendDotPx), 2, 2);
        painter.setFont(uiFont(kSmallPx));
        painter.setPen(_textColor);
        painter.drawText(QRect(kLegendDotPx + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         _text);
    }

private:
    QColor _color;
    QString _text;
    QColor _textColor;
};

// An availability without a value is shown as unwatched and not as 0 %, which would read as a
// device that was down the whole time.
QString availabilityText(const ReachabilityTimeline& timeline) {
    const auto availability = timeline.availability();
    return availability ? ReachabilityTexts::availabilityPercent(*availability) : kUnwatched;
}

} // namespace

// The clock is read once, here. Each later slice ends at this same _nowMs, so the bars, the chart
// and the export agree however long the dialog stays open. The device and files arguments are
// moved into members, so the body must use _device and _files.
ReachabilityHistoryDialog::ReachabilityHistoryDialog(QWidget* page, const PagePalette& palette,
                                                     MyEquipmentsController& controller,
                                                     SavedEquipment device,
                                                     std::shared_ptr<FileDialogs> files)
    : ModalDialog(page, palette, kContentWidth)
    , _controller(controller)
    , _device(std::move(device))
    , _files(std::move(files))
    , _nowMs(controller.clock().currentMSecsSinceEpoch()) {
    setObjectName(u"reachabilityHistoryDialog"_s);
    QVBoxLayout* content = contentLayout();
    _title = DialogParts::addTitle(content, this, palette, u"wifi_find",
                                   kTitlePrefix + displayText(_device.customName()) + u'"', kContentWidth);
    content->addWidget(DialogParts::plainLabel(MyDevicesTexts::shownAddress(_device.ip(), _device.porta()),
                                               monospaceFont(kSmallPx), palette.subtext, this));
    _storageNote = DialogParts::plainLabel(QString(), uiFont(kSmallPx), PageColors::kRedAccent, this);
    _storageNote->setObjectName(u"historyStorageNote"_s);
    _storageNote->setWordWrap(true);
    // Stays hidden until _load has a note to put in it, so that an empty line takes no room in the
    // layout.
    _storageNote->hide();
    content->addWidget(_storageNote);
    content->addSpacing(kSectionGap);

    // The figure and the bar come in as references to the member pointers, so one call both builds
    // a section and fills the two members that _show writes to later.
    const auto addBarSection = [&](const QString& heading, QLabel*& figure, HistoryTimelineBar*& bar) {
        auto* row = new QHBoxLayout();
        row->addWidget(DialogParts::plainLabel(heading, uiFont(kSectionPx, QFont::Bold), palette.text, this));
        row->addStretch();
        figure = DialogParts::plainLabel(kLoading, uiFont(kFigurePx, QFont::Bold), palette.text, this);
        row->addWidget(figure);
        content->addLayout(row);
        bar = new HistoryTimelineBar(this);
        bar->setPagePalette(palette);
        bar->setAccessibleName(heading);
        content->addWidget(bar);
        content->addSpacing(kSectionGap / 2);
    };
    addBarSection(kDayTitle, _dayAvailability, _dayBar);
    addBarSection(kWeekTitle, _weekAvailability, _weekBar);

    auto* legend = new QHBoxLayout();
    legend->setSpacing(14);
    legend->addWidget(new LegendEntry(WatchState::Online, MyDevicesTexts::kOnlineTip, palette.subtext, this));
    legend->addWidget(
        new LegendEntry(WatchState::Offline, MyDevicesTexts::kOfflineTip, palette.subtext, this));
    legend->addWidget(new LegendEntry(WatchState::Unwatched, kUnwatched, palette.subtext, this));
    legend->addStretch();
    content->addLayout(legend);
    content->addSpacing(kSectionGap);

    auto* choice = new QHBoxLayout();
    choice->setSpacing(6);
    _dayButton = new QPushButton(kDayButton, this);
    _weekButton = new QPushButton(kWeekButton, this);
    for (QPushButton* button : {_dayButton, _weekButton}) {
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        choice->addWidget(button);
    }
    // The signal is clicked and not toggled: setChecked in _styleRangeButtons does not emit
    // clicked, so restyling cannot call setRange again. A click on the range already chosen
    // unchecks its button for a moment, and setRange checks it back.
    connect(_dayButton, &QPushButton::clicked, this, [this] { setRange(Range::Day); });
    connect(_weekButton, &QPushButton::clicked, this, [this] { setRange(Range::Week); });
    choice->addSpacing(12);
    _summary = DialogParts::plainLabel(kLoading, uiFont(kFigurePx), palette.text, this);
    _summary->setObjectName(u"historySummary"_s);
    choice->addWidget(_summary, 1);
    content->addLayout(choice);
    content->addSpacing(kSectionGap);

    content->addWidget(
        DialogParts::plainLabel(kLatencyTitle, uiFont(kSectionPx, QFont::Bold), palette.text, this));
    content->addSpacing(4);
    _chart = new HistoryLatencyChart(this);
    _chart->setPagePalette(palette);
    _chart->setAccessibleName(kLatencyTitle);
    content->addWidget(_chart);

    _closeButton = DialogParts::cancelButton(this);
    _closeButton->setText(kCloseText);
    connect(_closeButton, &QPushButton::clicked, this, [this] { dismiss(); });
    _exportButton = DialogParts::filledButton(kExportText, PageColors::kAccent, this);
    // Export stays off until _load has replaced the placeholder, which holds no minutes to write.
    _exportButton->setEnabled(false);
    connect(_exportButton, &QPushButton::clicked, this, [this] { _export(); });
    actionsLayout()->addWidget(_closeButton);
    actionsLayout()->addWidget(_exportButton);
    setDefaultButton(_exportButton);

    // One unwatched segment over the whole week, with no minutes, lets _show draw grey bars and an
    // empty chart through the same path as real data. It has to be in place before _show is
    // called, and _load comes last because it uses the widgets built above.
    _week = ReachabilityTimeline(_nowMs - kWeekShape.spanMs, _nowMs,
                                 {{_nowMs - kWeekShape.spanMs, _nowMs, WatchState::Unwatched}}, {});
    _styleRangeButtons();
    _show();
    _load();
}

// Runs as a coroutine and is not awaited by the constructor. The dialog can be destroyed while the
// read is under way, so after the co_await no member may be touched before self has been checked.
QCoro::Task<> ReachabilityHistoryDialog::_load() {
    const QPointer<ReachabilityHistoryDialog> self(this);
    ReachabilityTimeline week =
        co_await _controller.historyTimeline(_device.id(), _nowMs - kWeekShape.spanMs, _nowMs);
    if (!self)
        co_return;
    _week = std::move(week);
    // Set before _show, which otherwise returns early and leaves the loading texts in place. The
    // signal goes out last, when a listener already finds the figures written.
    _loaded = true;
    _storageNote->setText(storageNote(_week));
    _storageNote->setVisible(!_storageNote->text().isEmpty());
    _exportButton->setEnabled(true);
    _show();
    emit loaded();
}

ReachabilityTimeline ReachabilityHistoryDialog::rangeTimeline() const {
    const RangeShape& shape = _range == Range::Day ? kDayShape : kWeekShape;
    // Both ranges end at _nowMs and differ only in how far back they start, so the day is the last
    // seventh of the week that was read.
    return _week.slice(_nowMs - shape.spanMs, _nowMs);
}

void ReachabilityHistoryDialog::setRange(Range range) {
    _range = range;
    _styleRangeButtons();
    _show();
}

void ReachabilityHistoryDialog::_styleRangeButtons() {
    const PagePalette& palette = pagePalette();
    for (QPushButton* button : {_dayButton, _weekButton}) {
        // True when both sides agree. With the week chosen, the day button compares true with
        // false and is not chosen, while the week button compares false with false and is.
        const bool chosen = (button == _dayButton) == (_range == Range::Day);
        button->setChecked(chosen);
        // The backgrounds are written as HexArgb because the plain name() drops the alpha, and the
        // 16 % tint of the chosen button would turn into the solid accent.
        button->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
            " padding: 5px 14px; font-weight: %4; }"_s.arg(
                chosen ? PageColors::withOpacity(palette.accent, 0.16).name(QColor::HexArgb)
                       : palette.surface.name(QColor::HexArgb),
                chosen ? palette.accent.name() : palette.text.name(),
                chosen ? palette.accent.name() : palette.line.name(), chosen ? u"bold"_s : u"normal"_s));
    }
}

// Draws the bars and the chart even before loading, from the placeholder, but leaves the figures
// alone until _loaded is set. Both bars show their own fixed span; only the chart and the summary
// follow _range.
void ReachabilityHistoryDialog::_show() {
    const ReachabilityTimeline day = _week.slice(_nowMs - kDayShape.spanMs, _nowMs);
    _dayBar->setTimeline(day, kDayShape.tickMs);
    _weekBar->setTimeline(_week, kWeekShape.tickMs);
    const RangeShape& shape = _range == Range::Day ? kDayShape : kWeekShape;
    const ReachabilityTimeline chosen = rangeTimeline();
    _chart->setIntervals(chosen.intervals(shape.bucketMs), chosen.fromMs(), chosen.toMs(), shape.tickMs);
    if (!_loaded)
        return;
    _dayAvailability->setText(availabilityText(day));
    _weekAvailability->setText(availabilityText(_week));
    // The bars are painted, so their percentage is repeated as a description for screen readers.
    // It is taken from the labels and has to come after they are set.
    _dayBar->setAccessibleDescription(_dayAvailability->text());
    _weekBar->setAccessibleDescription(_weekAvailability->text());
    QString summary = u"Disponibilidade: "_s + availabilityText(chosen) + u"   ·   Quedas: "_s +
                      QString::number(chosen.outageCount());
    // Without an outage there is no longest one, so that part of the summary is left out.
    if (chosen.outageCount() > 0)
        summary += u"   ·   Maior queda: "_s + ReachabilityTexts::duration(chosen.longestOutageMs());
    _summary->setText(summary);
}

QCoro::Task<> ReachabilityHistoryDialog::_export() {
    const QPointer<ReachabilityHistoryDialog> self(this);
    // Taken before the file dialog opens: the file holds the range that was chosen at the click,
    // even if setRange is called meanwhile.
    const ReachabilityTimeline chosen = rangeTimeline();
    if (chosen.minutes().isEmpty()) {
        notify(kNoticeTitle, kNothingToExport, true);
        co_return;
    }
    // These copies live in the coroutine's frame. The shared pointer keeps the file dialogs alive
    // during the wait even if this dialog, and its _files, are gone by then.
    const auto files = _files;
    const SavedEquipment device = _device;
    const auto path =
        co_await files->saveFileName(ReachabilityHistoryExport::suggestedFileName(QDate::currentDate()),
                                     DeviceListExport::fileTypes().at(0));
    // Ends quietly when no path came back, and also when the dialog was closed meanwhile, since
    // notify below needs it.
    if (!path || !self)
        co_return;
    const QByteArray bytes = ReachabilityHistoryExport::csv(
        device, chosen, DeviceListExport::csvSeparator(QLocale()), QTimeZone::systemTimeZone());
    // A FileError becomes a message with its own reason, and the early return keeps the success
    // message from following it.
    try {
        writeWholeFile(DeviceListExport::pathForFormat(*path, DeviceListExport::Format::Csv), bytes);
    } catch (const FileError& error) {
        notify(kErrorTitle, kExportErrorMessage + error.message(), true);
        co_return;
    }
    notify(kExportedTitle, kExportedMessage, false);
}

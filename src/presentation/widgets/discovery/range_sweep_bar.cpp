/*
 * Passes the typed ranges and the send rate to a sweep controller and draws what that controller
 * reports. Clicks and Return go in as setRate, start and cancel; the running state, counts,
 * remembered ranges and outcome come back through its signals, so the bar keeps no sweep state of
 * its own. While a sweep runs, a timer also repaints the progress between signals. Refusals and
 * outcomes share one message label, whose colour follows a stored error flag. The controller is
 * held by reference and must outlive the bar.
 */
#include "presentation/widgets/discovery/range_sweep_bar.h"

#include "domain/usecases/send_pacer.h"
#include "presentation/controllers/range_sweep_controller.h"
#include "presentation/widgets/common/ui_fonts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kTextPx = 13;
constexpr int kGap = 8;
constexpr int kRowGap = 6;
constexpr int kFieldMinWidth = 320;
constexpr int kRateStep = 50;
constexpr int kProgressWidth = 220;
constexpr auto kClockInterval = std::chrono::milliseconds(500);
} // namespace

RangeSweepBar::RangeSweepBar(RangeSweepController& controller, QWidget* parent)
    : QWidget(parent)
    , _controller(controller) {
    setObjectName(u"rangeSweepBar"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kRowGap);

    auto* entry = new QHBoxLayout;
    entry->setSpacing(kGap);
    _field = new QComboBox(this);
    _field->setObjectName(u"rangeSweepField"_s);
    _field->setEditable(true);
    // Without this, Return in an editable combo box would add the typed text to the list, which is
    // meant to hold just what rememberedRanges() gives.
    _field->setInsertPolicy(QComboBox::NoInsert);
    _field->setMinimumWidth(kFieldMinWidth);
    _field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _field->lineEdit()->setPlaceholderText(kFieldPlaceholder);
    _field->setAccessibleName(kSweepLabel);
    _field->setFont(uiFont(kTextPx));
    QObject::connect(_field->lineEdit(), &QLineEdit::returnPressed, this, [this] { _start(); });
    entry->addWidget(_field, 1);

    _rate = new QSpinBox(this);
    _rate->setObjectName(u"rangeSweepRate"_s);
    // The range comes before setValue below: a spin box starts at 0 to 99 and would clamp a larger
    // rate to 99.
    _rate->setRange(SendPacer::kMinRate, SendPacer::kMaxRate);
    _rate->setSingleStep(kRateStep);
    _rate->setSuffix(kRateSuffix);
    _rate->setAccessibleName(kRateLabel);
    _rate->setToolTip(kRateLabel);
    _rate->setFont(uiFont(kTextPx));
    _rate->setValue(controller.rate());
    // Sent when editing ends, not on each change, so a half-typed number does not reach the
    // controller.
    QObject::connect(_rate, &QSpinBox::editingFinished, this,
                     [this] { _controller.setRate(_rate->value()); });
    entry->addWidget(_rate);

    _startButton = new QPushButton(kSweepLabel, this);
    _startButton->setObjectName(u"rangeSweepButton"_s);
    _startButton->setFont(uiFont(kTextPx, QFont::Medium));
    QObject::connect(_startButton, &QPushButton::clicked, this, [this] { _start(); });
    entry->addWidget(_startButton);
    column->addLayout(entry);

    _progressRow = new QWidget(this);
    auto* progress = new QHBoxLayout(_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(kGap);
    _progress = new QProgressBar(_progressRow);
    _progress->setObjectName(u"rangeSweepProgress"_s);
    _progress->setTextVisible(false);
    _progress->setFixedWidth(kProgressWidth);
    progress->addWidget(_progress);
    _status = new QLabel(_progressRow);
    _status->setObjectName(u"rangeSweepStatus"_s);
    _status->setTextFormat(Qt::PlainText);
    _status->setFont(uiFont(kTextPx));
    progress->addWidget(_status, 1);
    _cancelButton = new QPushButton(kCancel, _progressRow);
    _cancelButton->setObjectName(u"rangeSweepCancel"_s);
    _cancelButton->setFont(uiFont(kTextPx));
    // This only asks for the stop; the row goes away when runningChanged(false) arrives.
    QObject::connect(_cancelButton, &QPushButton::clicked, this, [this] { _controller.cancel(); });
    progress->addWidget(_cancelButton);
    column->addWidget(_progressRow);

    _message = new QLabel(this);
    _message->setObjectName(u"rangeSweepMessage"_s);
    // Quotes the user's own text back: never read as markup.
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setFont(uiFont(kTextPx));
    _message->hide();
    column->addWidget(_message);

    _clock.setInterval(kClockInterval);
    QObject::connect(&_clock, &QTimer::timeout, this, [this] { _showProgress(); });
    QObject::connect(&controller, &RangeSweepController::runningChanged, this,
                     [this](bool running) { _showRunning(running); });
    QObject::connect(&controller, &RangeSweepController::progressChanged, this, [this] { _showProgress(); });
    QObject::connect(&controller, &RangeSweepController::rememberedRangesChanged, this,
                     [this] { _showRemembered(); });
    QObject::connect(&controller, &RangeSweepController::finished, this,
                     [this](bool cancelled, const QString& failure) { _showFinished(cancelled, failure); });
    // setValue does not emit editingFinished, so a rate that comes from the controller is not sent
    // back to it.
    QObject::connect(&controller, &RangeSweepController::rateChanged, this, [this](int rate) {
        if (_rate->value() != rate)
            _rate->setValue(rate);
    });
    _showRemembered();
    _field->setEditText(QString());
    // Sets the first state by the same path as later changes, so a bar built in the middle of a
    // sweep opens with its progress showing.
    _showRunning(controller.isRunning());
}

void RangeSweepBar::_start() {
    // The spin box may still hold a number whose editing has not finished, so the rate on screen
    // is sent before the sweep starts.
    _controller.setRate(_rate->value());
    // An empty string means the sweep was accepted. Nothing is switched here in that case: the
    // controls change when runningChanged arrives.
    const QString refusal = _controller.start(_field->currentText());
    if (!refusal.isEmpty())
        _showMessage(refusal, true);
}

void RangeSweepBar::_showRunning(bool running) {
    // The keyboard stays in the bar when "Cancelar" goes away under it.
    const bool cancelHadFocus = _cancelButton->hasFocus();
    _startButton->setEnabled(!running);
    _field->setEnabled(!running);
    _rate->setEnabled(!running);
    _progressRow->setVisible(running);
    if (running) {
        // The old message is hidden on a start only. A stop leaves the label alone, so the outcome
        // stays visible whether finished comes before or after runningChanged(false).
        _message->hide();
        _clock.start();
        _showProgress();
        // Disabling the entry controls above takes the focus from them, so it is handed to the one
        // button that still acts. The row has to be shown first.
        _cancelButton->setFocus();
    } else {
        _clock.stop();
    }
    // The focus was read before the row was hidden, because hiding a focused button takes its
    // focus away. The start button is already enabled by now, which it must be to accept focus.
    if (!running && cancelHadFocus)
        _startButton->setFocus();
}

void RangeSweepBar::_showProgress() {
    const qint64 total = _controller.total();
    // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 becomes 0 to 1
    // and draws empty. The range is set before the value, since a value outside the current range
    // is ignored.
    _progress->setRange(0, int(std::max<qint64>(1, total)));
    _progress->setValue(int(_controller.done()));
    // Each arg fills the lowest marker left, so the order here must follow %1 to %4: 40, 256, 3
    // and 9 read as 40 of 256 addresses, 3 devices, about 9 s left.
    _status->setText(kProgress.arg(_controller.done())
                         .arg(total)
                         .arg(_controller.devicesFound())
                         .arg(_controller.secondsLeft()));
}

void RangeSweepBar::_showRemembered() {
    // Clearing the combo box empties its edit text, and adding items to an empty one selects the
    // first. The text is kept aside and put back so that a new list does not overwrite what the
    // user is typing.
    const QString typed = _field->currentText();
    _field->clear();
    _field->addItems(_controller.rememberedRanges());
    _field->setEditText(typed);
}

void RangeSweepBar::_showFinished(bool cancelled, const QString& failure) {
    // A failure is tested first, so its reason is shown even if the sweep is also reported as
    // cancelled.
    if (!failure.isEmpty())
        _showMessage(kFailed.arg(failure), true);
    else if (cancelled)
        _showMessage(
            kCancelled.arg(_controller.done()).arg(_controller.total()).arg(_controller.devicesFound()),
            false);
    else
        _showMessage(kDone.arg(_controller.total()).arg(_controller.devicesFound()), false);
}

void RangeSweepBar::_showMessage(const QString& text, bool isError) {
    // The flag is set before the palette is applied again below, because setPagePalette picks the
    // label's colour from it. Keeping it also lets a later theme change preserve the red of an
    // error.
    _messageIsError = isError;
    _message->setText(text);
    _message->show();
    setPagePalette(_palette);
}

void RangeSweepBar::setPagePalette(const PagePalette& palette) {
    _palette = palette;
    QPalette colors = this->palette();
    colors.setColor(QPalette::Window, palette.pageBackground);
    colors.setColor(QPalette::Base, palette.surface);
    colors.setColor(QPalette::AlternateBase, palette.band);
    colors.setColor(QPalette::Button, palette.surface);
    colors.setColor(QPalette::Text, palette.text);
    colors.setColor(QPalette::WindowText, palette.text);
    colors.setColor(QPalette::ButtonText, palette.text);
    colors.setColor(QPalette::PlaceholderText, palette.subtext);
    colors.setColor(QPalette::Highlight, palette.accent);
    colors.setColor(QPalette::Light, palette.line);
    colors.setColor(QPalette::Mid, palette.line);
    colors.setColor(QPalette::Dark, palette.line);
    setPalette(colors);
    // The two labels start from the full set of colours and change just their text role, so they
    // follow the theme but keep their own emphasis. This needs the bar's palette worked out first.
    QPalette message = colors;
    message.setColor(QPalette::WindowText, _messageIsError ? PageColors::kRedAccent : palette.subtext);
    _message->setPalette(message);
    QPalette status = colors;
    status.setColor(QPalette::WindowText, palette.subtext);
    _status->setPalette(status);
}

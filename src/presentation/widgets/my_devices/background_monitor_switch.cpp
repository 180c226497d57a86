/*
 * Ties a check box and a no-tray note to the state held by the background monitor. A click goes to
 * the monitor, and _refresh then reads the monitor back into both widgets; the two observers lead
 * to the same _refresh, so changes made elsewhere show up too. The monitor is held by reference
 * and must outlive the widget.
 */
#include "presentation/widgets/my_devices/background_monitor_switch.h"

#include "presentation/controllers/background_monitor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
const QString kSwitchText = u"Monitorar em segundo plano"_s;
const QString kSwitchHint =
    u"Testa os dispositivos a cada 10 s em qualquer aba. Ao fechar a janela, o programa "
    u"continua na bandeja do sistema e avisa quando um dispositivo fica offline ou volta "
    u"a responder."_s;
const QString kNoTrayText =
    u"Este sistema não tem bandeja: os testes continuam em qualquer aba, mas a janela "
    u"fica aberta e fechá-la encerra o programa."_s;
constexpr int kNoteSpacing = 12;
} // namespace

BackgroundMonitorSwitch::BackgroundMonitorSwitch(BackgroundMonitor& monitor, const PagePalette& palette,
                                                 QWidget* parent)
    : QWidget(parent)
    , _monitor(monitor) {
    setObjectName(u"backgroundMonitorSwitch"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kNoteSpacing);
    _check = new QCheckBox(kSwitchText, this);
    _check->setObjectName(u"backgroundMonitorCheck"_s);
    _check->setToolTip(kSwitchHint);
    // The hint is given twice because a tooltip needs a pointer to hover, while the description is
    // there for assistive tools.
    _check->setAccessibleDescription(kSwitchHint);
    row->addWidget(_check);
    _noTrayNote = new QLabel(kNoTrayText, this);
    _noTrayNote->setObjectName(u"noTrayNote"_s);
    _noTrayNote->setTextFormat(Qt::PlainText);
    _noTrayNote->setWordWrap(true);
    row->addWidget(_noTrayNote, 1);
    // While the note is hidden, this stretch takes the spare width and the box stays at the start
    // of the row.
    row->addStretch();

    // A click asks the controller; the box then shows what the controller holds, which is the
    // old choice again when the store refused the new one.
    connect(_check, &QCheckBox::clicked, this, [this](bool checked) {
        // The box has already flipped itself by the time clicked arrives. The signal comes from
        // user action and not from setChecked, so the _refresh below cannot lead back into
        // setEnabled.
        _monitor.setEnabled(checked);
        _refresh();
    });
    // The observers ignore the value they are handed and read everything again, so it does not
    // matter which of the two fires first.
    _watch = _monitor.isEnabled().observe([this](const bool&) { _refresh(); });
    _trayWatch = _monitor.trayAvailability().observe([this](const bool&) { _refresh(); });
    setPagePalette(palette);
    // A tray can appear or go after the program started (a panel restarted or ended).
    _monitor.checkTray();
    // Fills in the first state here, without relying on the observers having been called.
    _refresh();
}

BackgroundMonitorSwitch::~BackgroundMonitorSwitch() = default;

void BackgroundMonitorSwitch::setPagePalette(const PagePalette& palette) {
    // Starts from the label's own palette, so only the text colour changes and its other roles
    // stay.
    QPalette colours = _noTrayNote->palette();
    colours.setColor(QPalette::WindowText, palette.subtext);
    _noTrayNote->setPalette(colours);
    colours = _check->palette();
    colours.setColor(QPalette::WindowText, palette.text);
    _check->setPalette(colours);
}

void BackgroundMonitorSwitch::_refresh() {
    _check->setChecked(_monitor.isEnabled().value());
    _noTrayNote->setVisible(!_monitor.isTrayAvailable());
}

#pragma once

#include "core/file_dialogs.h"
#include "domain/entities/reachability_timeline.h"
#include "domain/entities/saved_equipment.h"
#include "presentation/widgets/common/modal_dialog.h"

#include <QCoro/QCoroTask>

#include <memory>

class HistoryLatencyChart;
class HistoryTimelineBar;
class MyEquipmentsController;
class QLabel;
class QPushButton;

// "Histórico" of a saved device: its last 24 hours and last 7 days as two bars of states with
// their availability, then, for the range chosen, the outages and the connect times as a chart;
// "Exportar CSV" writes that range's minutes. The history is read beside the event loop when the
// dialog opens; until it comes, the bars are grey and the figures say that it is loading.
class ReachabilityHistoryDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReachabilityHistoryDialog)

public:
    enum class Range { Day, Week };

    ReachabilityHistoryDialog(QWidget* page, const PagePalette& palette, MyEquipmentsController& controller,
                              SavedEquipment device, std::shared_ptr<FileDialogs> files);

    bool isLoaded() const { return _loaded; }
    Range range() const { return _range; }
    void setRange(Range range);
    // The chosen range's part of the history (empty before it is loaded).
    ReachabilityTimeline rangeTimeline() const;

    QLabel* titleLabel() const { return _title; }
    HistoryTimelineBar* dayBar() const { return _dayBar; }
    HistoryTimelineBar* weekBar() const { return _weekBar; }
    QLabel* dayAvailabilityLabel() const { return _dayAvailability; }
    QLabel* weekAvailabilityLabel() const { return _weekAvailability; }
    QLabel* summaryLabel() const { return _summary; }
    // Says when the history is not being written, or lost its oldest rows to the size limit.
    QLabel* storageNoteLabel() const { return _storageNote; }
    HistoryLatencyChart* latencyChart() const { return _chart; }
    QPushButton* dayButton() const { return _dayButton; }
    QPushButton* weekButton() const { return _weekButton; }
    QPushButton* exportButton() const { return _exportButton; }
    QPushButton* closeButton() const { return _closeButton; }

signals:
    // The history has arrived and is drawn.
    void loaded();

private:
    QCoro::Task<> _load();
    QCoro::Task<> _export();
    void _show();
    void _styleRangeButtons();

    MyEquipmentsController& _controller;
    SavedEquipment _device;
    std::shared_ptr<FileDialogs> _files;
    qint64 _nowMs = 0;
    ReachabilityTimeline _week;
    Range _range = Range::Day;
    bool _loaded = false;
    QLabel* _title = nullptr;
    HistoryTimelineBar* _dayBar = nullptr;
    HistoryTimelineBar* _weekBar = nullptr;
    QLabel* _dayAvailability = nullptr;
    QLabel* _weekAvailability = nullptr;
    QLabel* _summary = nullptr;
    QLabel* _storageNote = nullptr;
    HistoryLatencyChart* _chart = nullptr;
    QPushButton* _dayButton = nullptr;
    QPushButton* _weekButton = nullptr;
    QPushButton* _exportButton = nullptr;
    QPushButton* _closeButton = nullptr;
};

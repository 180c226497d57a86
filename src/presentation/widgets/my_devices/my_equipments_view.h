#pragma once

#include "core/coalesced_call.h"
#include "core/observable.h"
#include "core/subscription.h"
#include "domain/entities/saved_equipment.h"
#include "domain/queries/device_list_query.h"
#include "presentation/theme/page_palette.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class DeviceSearchField;
class FocusRing;
class MyEquipmentsController;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class SavedDevicesModel;
class SavedDevicesView;
class SetAsideListBar;
class StatCard;

// The body of "Meus Dispositivos": the two counters and the toolbar over the search and the list
// of groups (`SavedDevicesView`). It keeps no data of its own and follows the controller. All
// changes of one turn of the event loop become one update; a reachability result that leaves a
// device where it was repaints that device's row and nothing else, so a pass over a thousand
// devices stays cheap. What it cannot do by itself (the dialogs, the browser) it asks of the
// page with its signals.
class MyEquipmentsView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyEquipmentsView)

public:
    MyEquipmentsView(MyEquipmentsController& controller, const PagePalette& palette,
                     QWidget* parent = nullptr);
    ~MyEquipmentsView() override;

    void setPagePalette(const PagePalette& palette);

    // True while the search field holds something to look for.
    bool isSearching() const { return !_search.isEmpty(); }
    bool isShowingNoMatches() const;
    bool isShowingEmptyState() const;
    // Shows a saved device: ends a search that hides it, opens its group, scrolls to its row and
    // tints it for a moment.
    void revealEquipment(const QString& equipmentId);
    SavedDevicesView* list() const { return _list; }
    SavedDevicesModel& model() const { return *_model; }
    // Puts the keyboard in the search field with its text selected, as Ctrl+F does.
    void focusSearch();
    QMenu* openDeviceMenu(const QString& groupId, qsizetype row);

    // How often the view caught up with the controller, and how often of those it had to lay
    // out its cards again; a test compares them with the number of changes.
    int updateCount() const { return _updates; }
    int rebuildCount() const { return _rebuilds; }

signals:
    // `context` is the list of the row; the page opens the address only while it is on screen.
    void openWebPageRequested(QWidget* context, const QString& url);
    void addGroupRequested();
    void manualAddRequested();
    void editGroupRequested(const QString& groupId, const QString& groupName);
    void deleteGroupRequested(const QString& groupId, const QString& groupName);
    void exportGroupRequested(const QString& groupId, const QString& groupName);
    void editEquipmentRequested(const SavedEquipment& device);
    void moveEquipmentRequested(const SavedEquipment& device);
    void historyRequested(const SavedEquipment& device);
    // The Delete key on a device: removing it takes its history too, so the page asks first.
    void removeEquipmentRequested(const SavedEquipment& device);
    void discardSetAsideRequested();

private:
    // Where one device of `equipments` is shown: the groups (by row of the model) and its row in each.
    struct Placement {
        std::vector<std::pair<int, qsizetype>> rows;
    };

    QWidget* _buildToolbar();
    QWidget* _buildEmptyState();
    void _onEquipmentsChanged(const ListChange& change);
    void _catchUp();
    void _rebuildList();
    void _applyReplace(qsizetype index);
    void _applyExpanded();
    void _onDeviceMenu(const QString& value, const SavedEquipment& device);
    void _onSearchChanged(const QString& text);
    bool _matchesSearch(const SavedEquipment& device) const;
    bool _isGroupExpanded(const QString& groupId) const;
    void _toggleGroup(const QString& groupId);
    void _scrollToRow(const QString& equipmentId);
    void _onGroupMenu(const QString& value, const QString& id, const QString& name);
    void _styleButtons();

    MyEquipmentsController& _controller;
    PagePalette _palette;
    StatCard* _onlineCard = nullptr;
    StatCard* _offlineCard = nullptr;
    QToolButton* _testButton = nullptr;
    QToolButton* _exportButton = nullptr;
    QToolButton* _importButton = nullptr;
    QPushButton* _newGroupButton = nullptr;
    QPushButton* _addDeviceButton = nullptr;
    SetAsideListBar* _setAsideBar = nullptr;
    QWidget* _emptyState = nullptr;
    QWidget* _emptyIcon = nullptr;
    QLabel* _emptyTitleLabel = nullptr;
    QLabel* _emptyHintLabel = nullptr;
    DeviceSearchField* _searchField = nullptr;
    QLabel* _noMatchesLabel = nullptr;
    // What the search looks for, read by the same rules as the discovery table's.
    DeviceSearch _search;
    // Which groups are open during a search; the stored state comes back untouched after it.
    QHash<QString, bool> _searchExpanded;
    SavedDevicesModel* _model = nullptr;
    SavedDevicesView* _list = nullptr;
    std::vector<FocusRing*> _focusRings;
    std::vector<Placement> _placements; // one per entry of `equipments`
    // The rows of the model that show a group, by its trimmed id; -1 for a group a search hides.
    QHash<QString, std::vector<int>> _rowsByTrimmedId;
    qsizetype _onlineCount = 0;
    qsizetype _offlineCount = 0;
    bool _structureDirty = true;
    bool _expandedDirty = false;
    std::vector<qsizetype> _replaced;
    int _updates = 0;
    int _rebuilds = 0;
    CoalescedCall _update;
    std::vector<Subscription> _watches;
};

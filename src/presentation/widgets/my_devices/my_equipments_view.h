#pragma once

#include "core/coalesced_call.h"
#include "core/observable.h"
#include "core/subscription.h"
#include "domain/entities/saved_equipment.h"
#include "presentation/theme/page_palette.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class MyEquipmentsController;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SavedGroupCard;
class StatCard;

// What the view cannot do by itself: the dialogs and the browser belong to the page.
struct MyEquipmentsActions {
    std::function<void(QWidget* context, QString url)> openWebPage;
    std::function<void()> addGroup;
    std::function<void()> manualAdd;
    std::function<void(QString id, QString name)> editGroup;
    std::function<void(QString id, QString name)> deleteGroup;
    std::function<void(QString id, QString name)> exportGroup;
    std::function<void(SavedEquipment device)> editEquipment;
    std::function<void(SavedEquipment device)> moveEquipment;
};

// The body of "Meus Dispositivos": the two counters and the toolbar over the group cards.
// It keeps no data of its own and follows the controller. All changes of one turn of the event
// loop become one update; a reachability result that leaves a device where it was repaints
// that device's row and nothing else, so a pass over a thousand devices stays cheap.
class MyEquipmentsView : public QWidget {
public:
    static inline const QString kOnlineLabel = QStringLiteral("Dispositivos Online");
    static inline const QString kOfflineLabel = QStringLiteral("Dispositivos Offline");
    static inline const QString kEmptyTitle = QStringLiteral("Nenhum dispositivo adicionado.");
    static inline const QString kEmptyHint =
        QStringLiteral("Clique em \"Adicionar Dispositivo\" para começar.");
    static inline const QString kSearchPlaceholder = QStringLiteral("Buscar por nome, endereço ou MAC");
    static inline const QString kNoMatches = QStringLiteral("Nenhum dispositivo encontrado para esta busca.");

    MyEquipmentsView(MyEquipmentsController& controller, const PagePalette& palette,
                     MyEquipmentsActions actions, QWidget* parent = nullptr);
    ~MyEquipmentsView() override;

    void setPagePalette(const PagePalette& palette);

    // For tests and the page.
    StatCard* onlineCard() const { return _onlineCard; }
    StatCard* offlineCard() const { return _offlineCard; }
    QString onlineText() const;
    QString offlineText() const;
    QToolButton* testButton() const { return _testButton; }
    QToolButton* exportButton() const { return _exportButton; }
    QToolButton* importButton() const { return _importButton; }
    QPushButton* newGroupButton() const { return _newGroupButton; }
    QPushButton* addDeviceButton() const { return _addDeviceButton; }
    QScrollArea* scrollArea() const { return _scroll; }
    QLineEdit* searchField() const { return _searchField; }
    // True while the search field holds something to look for.
    bool isSearching() const { return !_searchKey.isEmpty(); }
    bool isShowingNoMatches() const;
    bool isShowingEmptyState() const;
    // Shows a saved device: ends a search that hides it, opens its group, scrolls to its row and
    // tints it for a moment.
    void revealEquipment(const QString& equipmentId);
    const std::vector<SavedGroupCard*>& cards() const { return _cards; }
    // The card of a group, or nullptr.
    SavedGroupCard* card(const QString& groupId) const;
    // Where a device's row is, in the card's coordinates, or an empty rectangle.
    QRect rowRect(const QString& groupId, qsizetype row) const;
    QMenu* openDeviceMenu(const QString& groupId, qsizetype row);

    // How often the view caught up with the controller, and how often of those it had to lay
    // out its cards again; a test compares them with the number of changes.
    int updateCount() const { return _updates; }
    int rebuildCount() const { return _rebuilds; }

private:
    // Where one device of `equipments` is shown: the cards (by position) and its row in each.
    struct Placement {
        std::vector<std::pair<int, qsizetype>> rows;
    };

    QWidget* _buildToolbar();
    QWidget* _buildEmptyState();
    void _onEquipmentsChanged(const ListChange& change);
    void _catchUp();
    void _rebuildCards();
    void _applyReplace(qsizetype index);
    void _applyExpanded();
    void _onDeviceMenu(const QString& value, const SavedEquipment& device);
    void _onSearchChanged(const QString& text);
    bool _matchesSearch(const SavedEquipment& device) const;
    bool _isCardExpanded(const SavedGroupCard* card) const;
    void _toggleGroup(const QString& groupId);
    void _scrollToRow(const QString& groupId, const QString& equipmentId);
    void _onGroupMenu(const QString& value, const QString& id, const QString& name);
    void _styleButtons();

    MyEquipmentsController& _controller;
    PagePalette _palette;
    MyEquipmentsActions _actions;
    StatCard* _onlineCard = nullptr;
    StatCard* _offlineCard = nullptr;
    QToolButton* _testButton = nullptr;
    QToolButton* _exportButton = nullptr;
    QToolButton* _importButton = nullptr;
    QPushButton* _newGroupButton = nullptr;
    QPushButton* _addDeviceButton = nullptr;
    QWidget* _emptyState = nullptr;
    QWidget* _emptyIcon = nullptr;
    QLabel* _emptyTitleLabel = nullptr;
    QLabel* _emptyHintLabel = nullptr;
    QLineEdit* _searchField = nullptr;
    QLabel* _noMatchesLabel = nullptr;
    // What the search looks for, reduced as the texts it is compared with, and the same without
    // separators for MAC addresses typed either way.
    QString _searchKey;
    QString _searchBareKey;
    // Which cards are open during a search; the stored state comes back untouched after it.
    QHash<QString, bool> _searchExpanded;
    QScrollArea* _scroll = nullptr;
    QWidget* _listContent = nullptr;
    QVBoxLayout* _listLayout = nullptr;
    std::vector<SavedGroupCard*> _cards;
    std::vector<Placement> _placements; // one per entry of `equipments`
    QHash<QString, std::vector<int>> _cardsByTrimmedId;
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

#pragma once

#include "core/subscription.h"
#include "domain/entities/device.h"
#include "presentation/theme/page_palette.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class DeviceController;
class DeviceTableDelegate;
class DeviceTableHeader;
class DeviceTableModel;
class QLabel;
class QListView;
class QMenu;
class QMouseEvent;
class QStyle;
class SavedDeviceMatcher;

// The card of found devices on the discovery tab: the column titles over a scrolling list of
// the devices that pass the category filter, or, when there is nothing to list and no scan is
// running, a short explanation. A click on a row asks for the device's web page; the dots at
// the end of a row open a menu that asks for the device's details or for saving it. The card
// keeps no data: it shows what DeviceController holds.
class DeviceTableCard : public QWidget {
    Q_OBJECT

public:
    static inline const QString kNoDevicesTitle =
        QStringLiteral("Nenhum dispositivo encontrado na rede local");
    static inline const QString kNoMatchTitle =
        QStringLiteral("Nenhum dispositivo encontrado para as categorias selecionadas");
    static inline const QString kScanHint =
        QStringLiteral("Clique em \"Procurar Dispositivos\" para iniciar a varredura.");
    static inline const QString kInfoEntry = QStringLiteral("Informações");
    static inline const QString kAddEntry = QStringLiteral("Adicionar Dispositivo");
    static inline const QString kShowSavedEntry = QStringLiteral("Ver em Meus Dispositivos");
    // What the menu entries carry, so the caller can tell them apart without their labels.
    static inline const QString kInfoValue = QStringLiteral("info");
    static inline const QString kAddValue = QStringLiteral("add");
    static inline const QString kShowSavedValue = QStringLiteral("show_saved");

    explicit DeviceTableCard(DeviceController& controller, QWidget* parent = nullptr);
    ~DeviceTableCard() override;

    // Restyles the card, its rows and its empty state. The card sits on the page background,
    // which shows in its rounded corners.
    void setPagePalette(const PagePalette& palette);
    const PagePalette& pagePalette() const { return _palette; }
    // Tags the rows of saved devices and offers to show them; no tags without one.
    void setSavedDeviceMatcher(std::shared_ptr<const SavedDeviceMatcher> matcher);

    QListView* listView() const { return _list; }
    DeviceTableModel* model() const { return _model; }
    DeviceTableDelegate* delegate() const { return _delegate; }
    DeviceTableHeader* header() const { return _header; }

    bool isShowingEmptyState() const;
    QString emptyStateTitle() const;
    QString emptyStateHint() const;

    // Where a row's menu dots are, in the coordinates of the list's viewport.
    QRect menuButtonRect(int row) const;
    // Opens a row's menu, as a click on its dots does, and returns it.
    QMenu* openRowMenu(int row);
    // The row menu on screen, or nullptr.
    QMenu* rowMenu() const;

signals:
    void openWebPageRequested(const QString& url);
    void deviceInfoRequested(const Device& device);
    void addDeviceRequested(const Device& device);
    // The saved device with that `id` is to be shown in "Meus Dispositivos".
    void showSavedDeviceRequested(const QString& equipmentId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Frame;
    class EmptyIcon;

    void _buildTable();
    void _buildEmptyState();
    void _updateState();
    void _onRowReleased(const QPoint& point);

    DeviceController& _controller;
    PagePalette _palette = PagePalette::forTheme(true);
    DeviceTableModel* _model = nullptr;
    DeviceTableDelegate* _delegate = nullptr;
    QWidget* _tablePage = nullptr;
    DeviceTableHeader* _header = nullptr;
    QListView* _list = nullptr;
    QWidget* _emptyPage = nullptr;
    EmptyIcon* _emptyIcon = nullptr;
    QLabel* _emptyTitle = nullptr;
    QLabel* _emptyHint = nullptr;
    Frame* _frame = nullptr;
    QStyle* _menuStyle = nullptr;
    QPointer<QMenu> _menu;
    int _pressedRow = -1;
    Subscription _scanningSubscription;
    Subscription _categoriesSubscription;
};

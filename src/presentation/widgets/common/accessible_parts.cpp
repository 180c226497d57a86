/*
 * Describes self-painted widgets to Qt's accessibility layer. The factory picks an interface by
 * class name; for the tab switcher it is a list that creates an interface for a tab when first
 * asked, registers it and deletes it in its own destructor. A tab interface keeps just a guarded
 * pointer and an index, and reads label, place and state from the switcher at each query. A press
 * travels the other way, as the switcher's tabRequested signal.
 */
#include "presentation/widgets/common/accessible_parts.h"

#include "presentation/widgets/common/page_header.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One tab of the switcher. It is painted, not a widget, so it is an interface of its own that
// the switcher's interface owns.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(TabSwitcher* switcher, int tab)
        : _switcher(switcher)
        , _tab(tab) {}

    // Checked against the current count: with two tabs, index 1 is valid and index 2 is not. A
    // destroyed switcher makes it false as well.
    bool isValid() const override { return _switcher && _tab < _switcher->tabCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _switcher ? _switcher->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Once the switcher is destroyed this passes null, for which Qt returns null.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(_switcher); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && _switcher ? _switcher->tabLabel(_tab) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!_switcher)
            return {};
        const QRect area = _switcher->tabRect(_tab);
        // Accessibility clients expect screen coordinates, while tabRect is relative to the
        // switcher. With the switcher's origin at (300, 50) on screen, a tab at (100, 0) is
        // reported at (400, 50), its size unchanged.
        return {_switcher->mapToGlobal(area.topLeft()), area.size()};
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!_switcher)
            return state;
        const bool active = _switcher->activeTab() == _tab;
        state.focusable = true;
        state.selectable = true;
        state.selected = active;
        // The switcher holds keyboard focus as one widget, so its active tab is reported as
        // focused; focusChild names the same tab.
        state.focused = active && _switcher->hasFocus();
        state.invisible = !_switcher->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result is a void pointer, so the cast must select the action base first: that base
        // lies at another address than the object's start.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Only asks for the tab; the selected state changes when the switcher's activeTab does.
        if (name == pressAction() && _switcher)
            emit _switcher->tabRequested(_tab);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TabSwitcher> _switcher;
    int _tab;
};

class TabSwitcherAccessible : public QAccessibleWidget {
public:
    explicit TabSwitcherAccessible(TabSwitcher* switcher)
        : QAccessibleWidget(switcher, QAccessible::PageTabList) {}
    ~TabSwitcherAccessible() override {
        // The tabs belong to no widget that the cache could follow: they go with the list.
        for (const QAccessible::Id id : _tabs) {
            // Zero marks a tab that was never asked for and so has no interface.
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        }
    }
    Q_DISABLE_COPY_MOVE(TabSwitcherAccessible)

    int childCount() const override { return switcher()->tabCount(); }
    // Creates the interface on the first request and returns the same one afterwards. Asking for
    // index 1 first grows the list to two slots and leaves slot 0 at zero.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (std::size_t(index) >= _tabs.size())
            _tabs.resize(std::size_t(index) + 1, 0);
        QAccessible::Id& id = _tabs[std::size_t(index)];
        // Registration hands the object to Qt's cache, so the list keeps its id and must delete
        // through that id.
        if (!id)
            id = QAccessible::registerAccessibleInterface(new TabAccessible(switcher(), index));
        return QAccessible::accessibleInterface(id);
    }
    // Looks only at interfaces already created and creates none: one that child never handed out
    // cannot match.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (std::size_t(i) < _tabs.size() && _tabs[std::size_t(i)] &&
                QAccessible::accessibleInterface(_tabs[std::size_t(i)]) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point arrives in screen coordinates and is brought into the switcher's own, the
        // reverse of what TabAccessible::rect does.
        const QPoint point = switcher()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (switcher()->tabRect(i).contains(point))
                return child(i);
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return switcher()->hasFocus() ? child(switcher()->activeTab()) : nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a TabSwitcher.
    TabSwitcher* switcher() const { return static_cast<TabSwitcher*>(widget()); }

    mutable std::vector<QAccessible::Id> _tabs;
};

// A null result leaves the object to Qt's other factories.
QAccessibleInterface* accessibleParts(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // The name alone justifies the cast. Renaming the class or moving it into a namespace would
    // change its meta-object name and end the match without a compile error.
    if (className == u"TabSwitcher"_s)
        return new TabSwitcherAccessible(static_cast<TabSwitcher*>(widget));
    // The label and figure are painted; the widget's accessible name reads them.
    if (className == u"StatCard"_s || className == u"WarningBadge"_s)
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

void installAccessibleParts() {
    QAccessible::installFactory(accessibleParts);
}

// What a screen reader is told of the window as the program builds it: the painted cards read
// their label and figure, the tab switcher is a tab list with a named tab per page that can be
// pressed, and no push button anywhere in the window, hidden or shown, is nameless.

#include "presentation/widgets/common/accessible_parts.h"

#include "support/my_devices_dialogs_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

using namespace Qt::StringLiterals;
using namespace my_devices;

namespace {

Device found(const QString& mac, const QString& ip) {
    return Device(DeviceFields{.host = u"PDU"_s, .mac = mac, .ip = ip, .modelo = u"2"_s});
}

// Every interface under `root`, hidden widgets' included: a screen reader lists those too.
void collect(QAccessibleInterface* root, QList<QAccessibleInterface*>& into) {
    into.append(root);
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i))
            collect(child, into);
    }
}

QString spoken(const QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    return face ? face->text(QAccessible::Name) : u"(none)"_s;
}

} // namespace

class AccessiblePartsTest : public QObject {
    Q_OBJECT

private slots:
    void cards_readTheirLabelAndFigure() {
        PageFixture f;
        f.arrive({found(u"00:00:00:00:00:00"_s, u"10.0.0.5"_s), found(u"AA"_s, u"10.0.0.5"_s),
                  found(u"BB"_s, u"10.0.0.5"_s), found(u"CC"_s, u"10.0.0.6"_s)});
        QTRY_COMPARE(f.foundDevicesCard()->valueText(), u"4"_s);
        MyEquipmentsController& c = loaded(f);
        addDevice(c, u"Câmera"_s, c.groups().at(0).id());
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(f.myDevicesView() && f.myDevicesView()->isVisible());

        const QList<std::pair<QWidget*, QString>> cards{
            {f.foundDevicesCard(), u"Dispositivos Encontrados: 4"_s},
            {f.zeroMacBadge(), u"Atenção: 1 MAC(s) zerado(s)"_s},
            {f.ipConflictBadge(), u"Conflito: 1 Conflito(s) de IP"_s},
            {child<StatCard>(f.myDevicesView(), u"onlineCard"_s), u"Dispositivos Online: 0"_s},
            {child<StatCard>(f.myDevicesView(), u"offlineCard"_s), u"Dispositivos Offline: 1"_s},
        };
        for (const auto& [card, name] : cards) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(card);
            QVERIFY(face);
            QCOMPARE(face->role(), QAccessible::StaticText);
            QTRY_COMPARE(face->text(QAccessible::Name), name);
        }
        // A figure that changes is read anew.
        f.arrive({found(u"DD"_s, u"10.0.0.7"_s)});
        QTRY_COMPARE(spoken(f.foundDevicesCard()), u"Dispositivos Encontrados: 5"_s);
    }

    void tabSwitcher_isATabListOfTwoNamedTabs_aPressSwitches() {
        PageFixture f;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.tabs());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::PageTabList);
        QCOMPARE(list->childCount(), 2);
        const auto tabs = [list] {
            QStringList read;
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface* tab = list->child(i);
                read.append(tab->text(QAccessible::Name) + (tab->state().selected ? u" *"_s : QString()));
                if (tab->role() != QAccessible::PageTab || tab->parent() != list ||
                    list->indexOfChild(tab) != i)
                    read.append(u"(not a tab of the list)"_s);
            }
            return read;
        };
        QCOMPARE(tabs(), (QStringList{u"Encontrar Dispositivos *"_s, u"Meus Dispositivos"_s}));
        // Each tab lies inside the switcher, the second right of the first.
        const QRect whole(f.tabs()->mapToGlobal(QPoint(0, 0)), f.tabs()->size());
        QVERIFY(whole.contains(list->child(0)->rect()));
        QVERIFY(whole.contains(list->child(1)->rect()));
        QVERIFY(list->child(1)->rect().left() >= list->child(0)->rect().right());

        QAccessibleActionInterface* press = list->child(1)->actionInterface();
        QVERIFY(press);
        QVERIFY(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
        press->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(f.page->activeTab().value(), MainScreen::kMyDevicesTab);
        QCOMPARE(tabs(), (QStringList{u"Encontrar Dispositivos"_s, u"Meus Dispositivos *"_s}));
    }

    // Both tabs built, the discovery table's empty state among them: every push button is named.
    void everyPushButton_hasAName() {
        PageFixture f;
        loaded(f);
        f.page->activeTab().set(MainScreen::kMyDevicesTab);
        QTRY_VERIFY(f.myDevicesView() && f.myDevicesView()->isVisible());
        f.page->activeTab().set(MainScreen::kDiscoveryTab);
        QTRY_VERIFY(f.deviceTable()->isVisible());

        QList<QAccessibleInterface*> all;
        collect(QAccessible::queryAccessibleInterface(&f.window()), all);
        QStringList nameless;
        int buttons = 0;
        for (QAccessibleInterface* face : all) {
            if (face->role() != QAccessible::PushButton)
                continue;
            ++buttons;
            if (face->text(QAccessible::Name).trimmed().isEmpty())
                nameless.append(face->object() ? face->object()->objectName() : u"(painted)"_s);
        }
        QVERIFY(buttons > 0);
        QCOMPARE(nameless, QStringList{});
    }
};

QTEST_MAIN(AccessiblePartsTest)
#include "accessible_parts_test.moc"

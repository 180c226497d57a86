// The merge of a backup into the saved lists, as a table: the lists as saved, the records read,
// and what the merge makes of them. No controller, no store, no event loop.

#include "domain/usecases/backup_merge.h"

#include "core/json_text.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "id=name" for each group.
QList<EquipmentGroup> groupsOf(const QStringList& entries) {
    QList<EquipmentGroup> groups;
    for (const QString& entry : entries) {
        // Blanks around a name survive the split: "1= loja " gives the id "1" and the name " loja
        // ". An entry must hold one "=", since both parts are read without a check.
        const auto parts = entry.split(u'=');
        groups.append(EquipmentGroup(parts.at(0), parts.at(1)));
    }
    return groups;
}

// Writes groups in the notation `groupsOf` reads, so that results can be compared as lists of
// text.
QStringList specsOf(const QList<EquipmentGroup>& groups) {
    QStringList entries;
    for (const auto& group : groups)
        entries.append(group.id() + u'=' + group.name());
    return entries;
}

// "name mac ip:port group" for each device; "-" for no group.
QList<SavedEquipment> devicesOf(const QStringList& entries) {
    QList<SavedEquipment> devices;
    for (const QString& entry : entries) {
        // Single blanks separate the four parts, so a device name in a row cannot contain one.
        const auto parts = entry.split(u' ');
        // The MAC address is already a part of its own, so its colons do not matter here; an IPv6
        // address would be cut in the wrong place.
        const auto address = parts.at(2).split(u':');
        // The id "old-0" and the online flag are values the merge must replace, so that `merge`
        // can tell a reset device from one merely copied.
        devices.append(SavedEquipment(SavedEquipmentFields{
            .id = u"old-"_s + QString::number(devices.size()),
            .customName = parts.at(0),
            .mac = parts.at(1),
            .ip = address.at(0),
            .porta = address.at(1),
            .groupId = parts.at(3) == u"-"_s ? std::nullopt : std::optional<QString>(parts.at(3)),
            .isOnline = true,
        }));
    }
    return devices;
}

// "name group" for each device added.
QStringList addedOf(const BackupMerge& merge) {
    QStringList added;
    // A device without a group is written "-", the same mark `devicesOf` reads.
    for (const auto& device : merge.addedEquipments)
        added.append(device.customName() + u' ' + device.groupId().value_or(u"-"_s));
    return added;
}

// The rows use no id 500 of their own, so a 500 in an expected list is an id the merge gave out.
// The time is taken once, which lets `merge` compare it for equality.
const BackupMergeRules kRules{.firstNewGroupId = 500, .idStamp = u"s_"_s, .now = Timestamp::now()};

// The groups given, then `fill` more: "<prefix>1=<Prefix>1" and on.
QStringList withFill(QStringList groups, int fill, const QString& prefix) {
    // Counting starts at 1: a fill of 2 with the prefix "f" adds "f1=F1" and "f2=F2". The list is
    // a copy, so the caller's stays unchanged.
    for (int i = 1; i <= fill; ++i)
        groups.append(u"%1%2=%3%2"_s.arg(prefix, QString::number(i), prefix.toUpper()));
    return groups;
}

} // namespace

// The two tables share the helpers above but differ in the rules: the first merges with `kRules`
// as it stands, the second with `keepWhatFits` set.
class BackupMergeTest : public QObject {
    Q_OBJECT

private slots:
    void merge_data() {
        QTest::addColumn<QStringList>("savedGroups");
        QTest::addColumn<QStringList>("savedDevices");
        QTest::addColumn<QStringList>("fileGroups");
        QTest::addColumn<QStringList>("fileDevices");
        QTest::addColumn<QStringList>("groups"); // the groups after the merge
        QTest::addColumn<QStringList>("added");  // the devices added, with their group
        // Counts the groups that came from the file, which can be fewer than the groups added.
        QTest::addColumn<int>("newGroups");

        const QStringList loja{u"1=Loja"_s};
        // Id 7 is free among the saved groups, so the new group keeps it and the device needs no
        // new reference.
        QTest::newRow("a new group and its device")
            << loja << QStringList{} << QStringList{u"7=Obra"_s} << QStringList{u"PDU aa:01 10.0.0.1:80 7"_s}
            << QStringList{u"1=Loja"_s, u"7=Obra"_s} << QStringList{u"PDU 7"_s} << 1;
        QTest::newRow("a group of the same name, any case and blanks, is the saved one")
            << loja << QStringList{} << QStringList{u"1= loja "_s}
            << QStringList{u"PDU aa:01 10.0.0.1:80 1"_s} << loja << QStringList{u"PDU 1"_s} << 0;
        // Group 1 of the file is not group 1 of the saved list. The device's reference must be
        // translated to 500 along with its group, or the device would land in "Loja".
        QTest::newRow("a new name with a taken id gets an id of its own; its devices follow")
            << loja << QStringList{} << QStringList{u"1=Obra"_s} << QStringList{u"PDU aa:01 10.0.0.1:80 1"_s}
            << QStringList{u"1=Loja"_s, u"500=Obra"_s} << QStringList{u"PDU 500"_s} << 1;
        // With two saved groups, the row shows that the first in the list is chosen, both for the
        // unknown id 9 and for "-".
        QTest::newRow("a device of an unknown group or of none goes to the first group")
            << QStringList{u"1=Loja"_s, u"2=Telhado"_s} << QStringList{} << QStringList{}
            << QStringList{u"A aa:01 10.0.0.1:80 9"_s, u"B aa:02 10.0.0.2:80 -"_s}
            << QStringList{u"1=Loja"_s, u"2=Telhado"_s} << QStringList{u"A 1"_s, u"B 1"_s} << 0;
        // Either match is enough: the first device shares the MAC address at another address, the
        // second shares address and port under another MAC. The third has the same address on port
        // 8080 and counts as new.
        QTest::newRow("a saved MAC address or a saved address and port is no new device")
            << loja << QStringList{u"Salvo aa:01 10.0.0.1:80 1"_s} << QStringList{}
            << QStringList{u"MesmoMAC aa:01 10.9.9.9:80 1"_s, u"MesmoIP bb:02 10.0.0.1:80 1"_s,
                           u"OutraPorta bb:03 10.0.0.1:8080 1"_s}
            << loja << QStringList{u"OutraPorta 1"_s} << 0;
        // A and B come in although the saved device also has "---". D repeats the MAC address of
        // C, and E repeats the address and port of A, so devices just added must count as known
        // for those that follow.
        QTest::newRow("the unset MAC address is no duplicate; the file's own duplicates are")
            << loja << QStringList{u"Salvo --- 10.0.0.1:80 1"_s} << QStringList{}
            << QStringList{u"A --- 10.0.0.2:80 1"_s, u"B --- 10.0.0.3:80 1"_s, u"C cc:01 10.0.0.4:80 1"_s,
                           u"D cc:01 10.0.0.5:80 1"_s, u"E dd:01 10.0.0.2:80 1"_s}
            << loja << QStringList{u"A 1"_s, u"B 1"_s, u"C 1"_s} << 0;
        // The new group takes id 500 and is listed among the added group ids, yet the count of new
        // groups stays 0.
        QTest::newRow("no group anywhere: one is made, and not counted as the file's")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{u"PDU aa:01 10.0.0.1:80 -"_s}
            << QStringList{u"500=Geral"_s} << QStringList{u"PDU 500"_s} << 0;
        QTest::newRow("an empty file changes nothing")
            << loja << QStringList{u"Salvo aa:01 10.0.0.1:80 1"_s} << QStringList{} << QStringList{} << loja
            << QStringList{} << 0;
    }

    void merge() {
        QFETCH(QStringList, savedGroups);
        QFETCH(QStringList, savedDevices);
        QFETCH(QStringList, fileGroups);
        QFETCH(QStringList, fileDevices);
        const QList<EquipmentGroup> groups = groupsOf(savedGroups);
        const QList<SavedEquipment> devices = devicesOf(savedDevices);

        // Saved lists go first and the file's lists second; the types are the same, so swapping
        // them would compile and merge the wrong way round.
        const BackupMerge merge =
            mergeBackup(groups, devices, groupsOf(fileGroups), devicesOf(fileDevices), kRules);

        // QTEST compares with the column of that name in the current row, which is why the
        // expected values are not fetched above.
        QTEST(specsOf(merge.groups), "groups");
        QTEST(addedOf(merge), "added");
        QTEST(merge.newGroups, "newGroups");
        // The saved lists are left as they were; only the result holds the merge.
        QCOMPARE(specsOf(groups), savedGroups);
        QCOMPARE(devices.size(), savedDevices.size());
        QStringList newIds;
        // Relies on new groups being appended after the saved ones; the ids must be reported in
        // that same order.
        for (const auto& group : merge.groups.mid(groups.size()))
            newIds.append(group.id());
        QCOMPARE(merge.addedGroupIds, newIds);
        // Added devices are numbered after the saved ones, stamped with the merge's time, and not
        // known to answer yet.
        for (qsizetype i = 0; i < merge.addedEquipments.size(); ++i) {
            const SavedEquipment& added = merge.addedEquipments.at(i);
            // The number goes on from the count of saved devices: with one saved, the first device
            // added is "s_1".
            QCOMPARE(added.id(), u"s_"_s + QString::number(devices.size() + i));
            QCOMPARE(added.updatedAt(), kRules.now);
            QVERIFY(!added.isOnline());
        }
    }

    // A recovery past the bound: what fits comes back, the user's own groups stay whole, and the
    // devices of the groups left behind go to "Geral".
    void merge_keepingWhatFits_data() {
        QTest::addColumn<QStringList>("savedGroups");
        // A thousand groups are too many to write in a row, so rows give a count and `withFill`
        // makes the groups.
        QTest::addColumn<int>("savedFill"); // "s<n>=S<n>" groups after them
        QTest::addColumn<QStringList>("fileGroups");
        QTest::addColumn<int>("fileFill"); // "f<n>=F<n>" groups after them
        QTest::addColumn<QStringList>("fileDevices");
        // The tail is enough to show where the cut fell, since the saved groups at the front are
        // compared separately.
        QTest::addColumn<QStringList>("lastGroups"); // the last two groups after the merge
        QTest::addColumn<QStringList>("leftBehind");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("moved");
        // The name of the group that took in the moved devices, empty when none had to move.
        QTest::addColumn<QString>("home");

        // "Geral" and f1 to f999 make 1,000, so f1000 stays behind. Its device C moves to the
        // existing "Geral", id g, which gives one moved device.
        QTest::newRow("1,001 groups, \"Geral\" among them: 1,000 come back")
            << QStringList{} << 0 << QStringList{u"g=Geral"_s} << 1000
            << QStringList{u"A aa:01 10.0.0.1:80 g"_s, u"B aa:02 10.0.0.2:80 f1"_s,
                           u"C aa:03 10.0.0.3:80 f1000"_s}
            << QStringList{u"f998=F998"_s, u"f999=F999"_s} << QStringList{u"F1000"_s}
            << QStringList{u"A g"_s, u"B f1"_s, u"C g"_s} << 1 << u"Geral"_s;
        // At first f1 to f1000 fit. B of f1001 needs a home, so f1000 gives up its place to a new
        // "Geral" with id 500, and its own device C moves too: two moved, two groups left behind.
        QTest::newRow("no \"Geral\": the last group that fitted makes room for one, its devices with it")
            << QStringList{} << 0 << QStringList{} << 1001
            << QStringList{u"A aa:01 10.0.0.1:80 f1"_s, u"B aa:02 10.0.0.2:80 f1001"_s,
                           u"C aa:03 10.0.0.3:80 f1000"_s}
            << QStringList{u"f999=F999"_s, u"500=Geral"_s} << QStringList{u"F1000"_s, u"F1001"_s}
            << QStringList{u"A f1"_s, u"B 500"_s, u"C 500"_s} << 2 << u"Geral"_s;
        // No device needs a home, so f1000 keeps the place it would otherwise have lost.
        QTest::newRow("groups left behind without devices: no \"Geral\" is made")
            << QStringList{} << 0 << QStringList{} << 1001 << QStringList{u"A aa:01 10.0.0.1:80 f1"_s}
            << QStringList{u"f999=F999"_s, u"f1000=F1000"_s} << QStringList{u"F1001"_s}
            << QStringList{u"A f1"_s} << 0 << QString();
        // The file's s5 is "Obra" while the saved s5 is "S5". Looking up D by id alone would put
        // it in "S5"; it belongs to a group left behind and goes to "Geral", id 1.
        QTest::newRow("the user's 1,000 groups stay; a left-behind group's id taken by one of them does not "
                      "take its devices")
            << QStringList{u"1=Geral"_s} << 999 << QStringList{u"s5=Obra"_s} << 0
            << QStringList{u"D aa:01 10.0.0.1:80 s5"_s} << QStringList{u"s998=S998"_s, u"s999=S999"_s}
            << QStringList{u"Obra"_s} << QStringList{u"D 1"_s} << 1 << u"Geral"_s;
        // Saved groups may not be dropped to make room, so no "Geral" can be created and the first
        // saved group, s1, serves as the home.
        QTest::newRow("the user's 1,000 groups without \"Geral\": the first one takes the devices")
            << QStringList{} << 1000 << QStringList{u"x=Obra"_s} << 0
            << QStringList{u"D aa:01 10.0.0.1:80 x"_s} << QStringList{u"s999=S999"_s, u"s1000=S1000"_s}
            << QStringList{u"Obra"_s} << QStringList{u"D s1"_s} << 1 << u"S1"_s;
        QTest::newRow("within the bound nothing is left behind")
            << QStringList{u"1=Loja"_s} << 0 << QStringList{u"7=Obra"_s} << 0
            << QStringList{u"PDU aa:01 10.0.0.1:80 7"_s} << QStringList{u"1=Loja"_s, u"7=Obra"_s}
            << QStringList{} << QStringList{u"PDU 7"_s} << 0 << QString();
    }

    void merge_keepingWhatFits() {
        QFETCH(QStringList, savedGroups);
        QFETCH(int, savedFill);
        QFETCH(QStringList, fileGroups);
        QFETCH(int, fileFill);
        QFETCH(QStringList, fileDevices);
        const QList<EquipmentGroup> saved = groupsOf(withFill(savedGroups, savedFill, u"s"_s));
        // A copy is changed because `kRules` is shared with the tests that expect the strict
        // behaviour.
        BackupMergeRules rules = kRules;
        rules.keepWhatFits = true;

        const BackupMerge merge = mergeBackup(saved, {}, groupsOf(withFill(fileGroups, fileFill, u"f"_s)),
                                              devicesOf(fileDevices), rules);

        QVERIFY(merge.groups.size() <= EquipmentGroup::kMaxGroups);
        // The saved groups must come through with the same ids, names and order, at the front of
        // the list.
        QCOMPARE(specsOf(merge.groups.mid(0, saved.size())), specsOf(saved));
        // Needs at least two groups in the result, which each row of the table provides.
        QTEST(specsOf(merge.groups.mid(merge.groups.size() - 2)), "lastGroups");
        QTEST(merge.leftBehindGroups, "leftBehind");
        QTEST(addedOf(merge), "added");
        QTEST(merge.movedFromLeftBehind, "moved");
        QTEST(merge.leftBehindHome, "home");
        QStringList newIds;
        for (const auto& group : merge.groups.mid(saved.size()))
            newIds.append(group.id());
        // A "Geral" made by the merge is among these ids, while groups left behind are not.
        QCOMPARE(merge.addedGroupIds, newIds);
    }

    // Without `keepWhatFits`, a file that would exceed the bound throws and yields no partial
    // merge.
    void merge_beyondTheGroupBound_isRefusedWhole() {
        QList<EquipmentGroup> saved;
        // Leaves exactly one free place, with the ids running from "0" to two below the bound.
        for (qsizetype i = 0; i < EquipmentGroup::kMaxGroups - 1; ++i)
            saved.append(EquipmentGroup(QString::number(i), u"G"_s + QString::number(i)));
        // One more fits; two do not.
        const auto one = mergeBackup(saved, {}, groupsOf({u"x=Nova"_s}), {}, kRules);
        // Reaching the bound exactly is allowed; the refusal starts one group beyond it.
        QCOMPARE(one.groups.size(), EquipmentGroup::kMaxGroups);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError,
                                 mergeBackup(saved, {}, groupsOf({u"x=Nova"_s, u"y=Outra"_s}), {}, kRules));
    }
};

// Starts a core application without a GUI, so the table can run where there is no display.
QTEST_GUILESS_MAIN(BackupMergeTest)
#include "backup_merge_test.moc"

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
        const auto parts = entry.split(u'=');
        groups.append(EquipmentGroup(parts.at(0), parts.at(1)));
    }
    return groups;
}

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
        const auto parts = entry.split(u' ');
        const auto address = parts.at(2).split(u':');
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
    for (const auto& device : merge.addedEquipments)
        added.append(device.customName() + u' ' + device.groupId().value_or(u"-"_s));
    return added;
}

const BackupMergeRules kRules{.firstNewGroupId = 500, .idStamp = u"s_"_s, .now = Timestamp::now()};

} // namespace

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
        QTest::addColumn<int>("newGroups");

        const QStringList loja{u"1=Loja"_s};
        QTest::newRow("a new group and its device")
            << loja << QStringList{} << QStringList{u"7=Obra"_s} << QStringList{u"PDU aa:01 10.0.0.1:80 7"_s}
            << QStringList{u"1=Loja"_s, u"7=Obra"_s} << QStringList{u"PDU 7"_s} << 1;
        QTest::newRow("a group of the same name, any case and blanks, is the saved one")
            << loja << QStringList{} << QStringList{u"1= loja "_s}
            << QStringList{u"PDU aa:01 10.0.0.1:80 1"_s} << loja << QStringList{u"PDU 1"_s} << 0;
        QTest::newRow("a new name with a taken id gets an id of its own; its devices follow")
            << loja << QStringList{} << QStringList{u"1=Obra"_s} << QStringList{u"PDU aa:01 10.0.0.1:80 1"_s}
            << QStringList{u"1=Loja"_s, u"500=Obra"_s} << QStringList{u"PDU 500"_s} << 1;
        QTest::newRow("a device of an unknown group or of none goes to the first group")
            << QStringList{u"1=Loja"_s, u"2=Telhado"_s} << QStringList{} << QStringList{}
            << QStringList{u"A aa:01 10.0.0.1:80 9"_s, u"B aa:02 10.0.0.2:80 -"_s}
            << QStringList{u"1=Loja"_s, u"2=Telhado"_s} << QStringList{u"A 1"_s, u"B 1"_s} << 0;
        QTest::newRow("a saved MAC address or a saved address and port is no new device")
            << loja << QStringList{u"Salvo aa:01 10.0.0.1:80 1"_s} << QStringList{}
            << QStringList{u"MesmoMAC aa:01 10.9.9.9:80 1"_s, u"MesmoIP bb:02 10.0.0.1:80 1"_s,
                           u"OutraPorta bb:03 10.0.0.1:8080 1"_s}
            << loja << QStringList{u"OutraPorta 1"_s} << 0;
        QTest::newRow("the unset MAC address is no duplicate; the file's own duplicates are")
            << loja << QStringList{u"Salvo --- 10.0.0.1:80 1"_s} << QStringList{}
            << QStringList{u"A --- 10.0.0.2:80 1"_s, u"B --- 10.0.0.3:80 1"_s, u"C cc:01 10.0.0.4:80 1"_s,
                           u"D cc:01 10.0.0.5:80 1"_s, u"E dd:01 10.0.0.2:80 1"_s}
            << loja << QStringList{u"A 1"_s, u"B 1"_s, u"C 1"_s} << 0;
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

        const BackupMerge merge =
            mergeBackup(groups, devices, groupsOf(fileGroups), devicesOf(fileDevices), kRules);

        QTEST(specsOf(merge.groups), "groups");
        QTEST(addedOf(merge), "added");
        QTEST(merge.newGroups, "newGroups");
        // The saved lists are left as they were; only the result holds the merge.
        QCOMPARE(specsOf(groups), savedGroups);
        QCOMPARE(devices.size(), savedDevices.size());
        QStringList newIds;
        for (const auto& group : merge.groups.mid(groups.size()))
            newIds.append(group.id());
        QCOMPARE(merge.addedGroupIds, newIds);
        // Added devices are numbered after the saved ones, stamped with the merge's time, and not
        // known to answer yet.
        for (qsizetype i = 0; i < merge.addedEquipments.size(); ++i) {
            const SavedEquipment& added = merge.addedEquipments.at(i);
            QCOMPARE(added.id(), u"s_"_s + QString::number(devices.size() + i));
            QCOMPARE(added.updatedAt(), kRules.now);
            QVERIFY(!added.isOnline());
        }
    }

    void merge_beyondTheGroupBound_isRefusedWhole() {
        QList<EquipmentGroup> saved;
        for (qsizetype i = 0; i < EquipmentGroup::kMaxGroups - 1; ++i)
            saved.append(EquipmentGroup(QString::number(i), u"G"_s + QString::number(i)));
        // One more fits; two do not.
        const auto one = mergeBackup(saved, {}, groupsOf({u"x=Nova"_s}), {}, kRules);
        QCOMPARE(one.groups.size(), EquipmentGroup::kMaxGroups);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError,
                                 mergeBackup(saved, {}, groupsOf({u"x=Nova"_s, u"y=Outra"_s}), {}, kRules));
    }
};

QTEST_GUILESS_MAIN(BackupMergeTest)
#include "backup_merge_test.moc"

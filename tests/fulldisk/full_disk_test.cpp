// A full disk, met for real on a small file system of the test's own: every write says that
// the disk is full, in our words, and nothing in the lists shows what was not stored.

#include "core/preference_store.h"
#include "presentation/controllers/my_equipments_controller.h"
#include "support/await.h"
#include "support/controller_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class FullDiskTest : public QObject {
    Q_OBJECT

private slots:
    void fullDisk_exportAndSaves_sayTheDiskIsFull_listsUnchanged() {
        const QString disk = qEnvironmentVariable("ZIRA_SMALL_DISK");
        if (disk.isEmpty())
            QSKIP("runs through run_with_small_disk.sh");
        QList<SnackbarNotice> banners;
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        auto store = std::make_shared<SettingsPreferenceStore>(QDir(disk).filePath(u"store.ini"_s));
        RecordingProbe network;
        MyEquipmentsController controller(store, dialogs, network.probe());
        QObject::connect(&controller, &MyEquipmentsController::noticeRequested,
                         [&](const SnackbarNotice& notice) { banners.append(notice); });
        awaitTask(controller.loadData());
        QCOMPARE(controller.groups().size(), 1);
        QVERIFY(awaitValue(controller.addGroup(u"Obra"_s)));

        // Fill the disk to the last byte.
        QFile filler(QDir(disk).filePath(u"filler"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
        filler.close();

        dialogs->answers.emplace_back(QDir(disk).filePath(u"backup.json"_s));
        awaitTask(controller.exportBackup());
        QCOMPARE(banners.size(), 1);
        QCOMPARE(banners[0].message, u"Não foi possível exportar o backup: o disco está cheio"_s);
        QVERIFY(!QFile::exists(QDir(disk).filePath(u"backup.json"_s)));

        QVERIFY(!awaitValue(controller.addGroup(u"Depósito"_s)));
        QCOMPARE(controller.groups().size(), 2);
        QCOMPARE(banners.size(), 2);
        QCOMPARE(banners[1].title, u"Erro ao Salvar"_s);
        QCOMPARE(banners[1].message,
                 u"A alteração não foi salva: não foi possível gravar as preferências: o disco está cheio"_s);
        QVERIFY(banners[1].isError);

        // Room again: the same change goes through.
        QVERIFY(QFile::remove(filler.fileName()));
        QVERIFY(awaitValue(controller.addGroup(u"Depósito"_s)));
        QCOMPARE(controller.groups().size(), 3);
    }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "full_disk_test.moc"

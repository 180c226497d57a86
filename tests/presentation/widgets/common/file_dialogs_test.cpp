#include "presentation/widgets/common/native_file_dialogs.h"
#include "support/await.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const FileTypeFilter kBackupFilter{u"JSON Backup"_s, u"json"_s};

// What a dialog showed when it opened.
struct Seen {
    QString folder;
    QStringList selected;
};

// Answers the next dialog as a user would: notes where it opened and what name it offered, then
// chooses `answer`, or cancels when there is none.
void answerNextDialog(Seen& seen, const QString& answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen.folder = dialog->directory().absolutePath();
        seen.selected = dialog->selectedFiles();
        if (answer.isEmpty()) {
            dialog->reject();
        } else {
            // Typed into the name field, as a user would: selectFile() leaves that field alone
            // while it has the keyboard focus, which it has once the dialog is active.
            if (auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s))
                name->setText(answer);
            else
                dialog->selectFile(answer);
            QMetaObject::invokeMethod(dialog, "accept"); // a slot, though not a public function
        }
    });
    poll->start();
}

} // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(home.isValid() && work.isValid() && elsewhere.isValid());
        // A home of the test's own with its documents folder, and a working directory apart from
        // it, as for a program started from a shortcut.
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(u".config"_s).toLocal8Bit());
        QVERIFY(QDir(home.path()).mkpath(u"Documents"_s));
        documents = QDir(home.filePath(u"Documents"_s)).absolutePath();
#if defined(Q_OS_WIN)
        // Windows takes the documents folder from the user's profile, not from HOME: there the
        // dialogs must open in the user's own (it is only looked at; nothing is saved there).
        documents = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath();
        QVERIFY(QFileInfo(documents).isDir());
#endif
        QVERIFY(QDir::setCurrent(work.path()));
    }

    void saveFileName_firstTime_opensInTheDocumentsFolderWithTheSuggestedName() {
        NativeFileDialogs dialogs;
        Seen seen;
        answerNextDialog(seen, QString());
        const auto path =
            awaitValue(dialogs.saveFileName(u"zira_discovery_2025-03-07.json"_s, kBackupFilter));
        QVERIFY(!path);
        QCOMPARE(seen.folder, documents);
        QCOMPARE(seen.selected, QStringList{documents + u"/zira_discovery_2025-03-07.json"_s});
    }

    void openFileName_firstTime_opensInTheDocumentsFolder() {
        NativeFileDialogs dialogs;
        Seen seen;
        answerNextDialog(seen, QString());
        QVERIFY(!awaitValue(dialogs.openFileName(kBackupFilter)));
        QCOMPARE(seen.folder, documents);
    }

    void saveThenOpen_afterAChoice_bothStartInTheFolderChosen() {
        NativeFileDialogs dialogs;
        Seen saved;
        const QString target = QDir(elsewhere.path()).absoluteFilePath(u"loja.json"_s);
        answerNextDialog(saved, target);
        QCOMPARE(awaitValue(dialogs.saveFileName(u"loja_2025-03-07.json"_s, kBackupFilter)),
                 std::optional<QString>(target));

        Seen again;
        answerNextDialog(again, QString());
        QVERIFY(!awaitValue(dialogs.saveFileName(u"geral_2025-03-07.json"_s, kBackupFilter)));
        QCOMPARE(again.folder, QDir(elsewhere.path()).absolutePath());
        QCOMPARE(again.selected,
                 QStringList{QDir(elsewhere.path()).absoluteFilePath(u"geral_2025-03-07.json"_s)});

        Seen opened;
        answerNextDialog(opened, QString());
        QVERIFY(!awaitValue(dialogs.openFileName(kBackupFilter)));
        QCOMPARE(opened.folder, QDir(elsewhere.path()).absolutePath());
    }

private:
    QTemporaryDir home;
    QTemporaryDir work;
    QTemporaryDir elsewhere;
    QString documents;
};

QTEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"

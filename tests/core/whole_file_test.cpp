/*
 * Checks, row by row, that a file written to a fresh temporary directory is read back whole and
 * byte for byte when it fits the limit, and raises FileError when it does not.
 */
#include "core/whole_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class WholeFileTest : public QObject {
    Q_OBJECT

private slots:
    void readWholeFile_withinOrBeyondTheLimit_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("refused");
        // A limit far beyond any memory: only what the file holds may be taken.
        QTest::newRow("small file, limit of a terabyte")
            << QByteArray("{\"groups\":[]}") << (qint64(1) << 40) << false;
        QTest::newRow("empty file") << QByteArray() << (qint64(1) << 40) << false;
        // The limit is inclusive: 100000 bytes pass a limit of 100000, while 100001 are refused.
        QTest::newRow("exactly the limit") << QByteArray(100000, 'x') << qint64(100000) << false;
        QTest::newRow("one byte past the limit") << QByteArray(100001, 'x') << qint64(100000) << true;
    }

    void readWholeFile_withinOrBeyondTheLimit() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, limit);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"backup.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // QFile buffers writes, so without the close the read below could find the file empty or
        // cut short.
        file.close();

        if (refused) {
            QVERIFY_THROWS_EXCEPTION(FileError, readWholeFile(path, limit));
            return;
        }
        QCOMPARE(readWholeFile(path, limit), content);
    }
};

QTEST_GUILESS_MAIN(WholeFileTest)
#include "whole_file_test.moc"

// The copy of a dropped file into the inbox: its size bound holds even for a file that grows
// while it is copied.
#include "host/incoming_files_handler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using incoming_files::CopyOutcome;

namespace {

constexpr quint64 limit = 200'000;

QByteArray bytesOf(qint64 size, char fill)
{
    return QByteArray(size, fill);
}

} // namespace

class HostFileCopyTest : public QObject
{
    Q_OBJECT
private slots:
    void sizeBound_data()
    {
        QTest::addColumn<qint64>("startSize");
        QTest::addColumn<qint64>("grownSize"); // after the checks, before the copy; -1: unchanged
        QTest::addColumn<bool>("copied");
        QTest::newRow("one below the limit") << qint64(limit - 1) << qint64(-1) << true;
        QTest::newRow("exactly the limit") << qint64(limit) << qint64(-1) << true;
        QTest::newRow("one past the limit") << qint64(limit + 1) << qint64(-1) << false;
        QTest::newRow("grows to exactly the limit") << qint64(1000) << qint64(limit) << true;
        QTest::newRow("grows one past the limit") << qint64(1000) << qint64(limit + 1) << false;
        QTest::newRow("grows far past the limit") << qint64(limit) << qint64(3 * limit) << false;
        QTest::newRow("empty") << qint64(0) << qint64(-1) << true;
    }

    void sizeBound()
    {
        QFETCH(qint64, startSize);
        QFETCH(qint64, grownSize);
        QFETCH(bool, copied);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("growing.pdf"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytesOf(startSize, 'a')), startSize);
        }
        const QString folder = dir.filePath(QStringLiteral("copy"));
        int folders = 0;
        // The host asks for the destination only once the source passed its checks: the moment
        // another program may still be writing the file.
        auto newFolder = [&]() -> QString {
            ++folders;
            if (grownSize >= 0) {
                QFile file(source);
                if (!file.open(QIODevice::Append))
                    return {};
                file.write(bytesOf(grownSize - startSize, 'b'));
            }
            return QDir().mkpath(folder) ? folder : QString();
        };
        QString destination;
        const CopyOutcome outcome =
            incoming_files::copyRegularFile({source, QFile::encodeName(source)}, limit, newFolder,
                                            QStringLiteral("growing.pdf"), &destination);

        if (!copied) {
            QCOMPARE(outcome, CopyOutcome::TooLarge);
            QVERIFY(destination.isEmpty());
            // Nothing of a cut copy stays behind.
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/growing.pdf")));
            QCOMPARE(folders, grownSize >= 0 ? 1 : 0);
            return;
        }
        QCOMPARE(outcome, CopyOutcome::Copied);
        QCOMPARE(destination, folder + QStringLiteral("/growing.pdf"));
        QFile copy(destination);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QFile original(source);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.size(), grownSize >= 0 ? grownSize : startSize);
        QVERIFY(copy.readAll() == original.readAll());
    }
};

QTEST_GUILESS_MAIN(HostFileCopyTest)
#include "tst_host_file_copy.moc"

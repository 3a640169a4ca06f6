#include "app/ui/workspace/screen_fixture.h"

#include "host/incoming_files_handler.h"
#include "services/intake/incoming_inbox.h"
#include "support/test_data.h"
#include "services/capture/capture_service.h"
#include "ui/library/document_list.h"
#include "ui/workspace/workspace_intake.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Files dropped on the window go through the host's channel into the inbox, and the main screen
// hands them to the upload queue: they end up as documents of the (fake) server.
class TestWorkspaceHostDrop : public QObject
{
    Q_OBJECT
public:
    explicit TestWorkspaceHostDrop(QString lang) : language(std::move(lang)) {}

private slots:
    void droppedFilesBecomeDocuments()
    {
        QTemporaryDir dir;
        platform::BinaryMessenger messenger;
        platform::BinaryMessenger hostMessenger;
        platform::BinaryMessenger::link(messenger, hostMessenger);
        IncomingInbox inbox(std::make_unique<MethodIncomingChannel>(&messenger));
        MethodIncomingChannel *channel = static_cast<MethodIncomingChannel *>(&inbox.channel());
        ScreenFixture f(language, &inbox, [channel] {
            CaptureService::Sources sources;
            sources.incoming = channel;
            return std::make_unique<CaptureService>(sources);
        });
        IncomingFilesHandler::Environment env;
        env.inboxRoot = dir.filePath(QStringLiteral("inbox"));
        env.processId = 4242;
        env.processRunning = [](quint32) { return false; };
        env.now = [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 0)); };
        IncomingFilesHandler handler(&hostMessenger, &f.window, env);
        stand_in::await(inbox.start());

        const QString source = testDataPath(QStringLiteral("capture/pdf/plain-1.pdf"));
        QStringList paths;
        for (const QString name : {QStringLiteral("letter-one.pdf"), QStringLiteral("letter-two.pdf")}) {
            const QString path = dir.filePath(name);
            QVERIFY(QFile::copy(source, path));
            paths << path;
        }
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.window, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.window, &drop);
        QVERIFY(drop.isAccepted());

        QTRY_COMPARE(f.app.backend->count(QStringLiteral("uploadDocument")), 2);
        QTRY_VERIFY(!f.screen->intake().adding());
        QStringList names;
        for (const FakeDocumentRow &row : f.app.backend->rows)
            names << row.document.originalName;
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("letter-one.pdf"), QStringLiteral("letter-two.pdf")}));
        QVERIFY(!inbox.hasHeld());
        // The list shows them.
        QTRY_COMPARE(f.screen->rows()->listModel()->rowCount(), 2);
    }

    // Files dropped while the sample workspace is shown wait in the inbox; the main screen of
    // the signed-in account takes them once the sample workspace ends.
    void droppedFilesWaitWhileTheSampleWorkspaceIsShown()
    {
        QTemporaryDir dir;
        platform::BinaryMessenger messenger;
        platform::BinaryMessenger hostMessenger;
        platform::BinaryMessenger::link(messenger, hostMessenger);
        IncomingInbox inbox(std::make_unique<MethodIncomingChannel>(&messenger));
        MethodIncomingChannel *channel = static_cast<MethodIncomingChannel *>(&inbox.channel());
        ScreenFixture f(language, &inbox, [channel] {
            CaptureService::Sources sources;
            sources.incoming = channel;
            return std::make_unique<CaptureService>(sources);
        });
        IncomingFilesHandler::Environment env;
        env.inboxRoot = dir.filePath(QStringLiteral("inbox"));
        env.processId = 4243;
        env.processRunning = [](quint32) { return false; };
        env.now = [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 0)); };
        IncomingFilesHandler handler(&hostMessenger, &f.window, env);
        stand_in::await(inbox.start());

        f.app.controller->enterDemo();
        QVERIFY(f.app.controller->user()); // still signed in behind the samples
        QCoreApplication::processEvents();

        const QString path = dir.filePath(QStringLiteral("letter.pdf"));
        QVERIFY(QFile::copy(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")), path));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.window, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.window, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY(inbox.hasHeld());
        QTest::qWait(50);
        QVERIFY(inbox.hasHeld());
        QVERIFY(!f.screen->intake().adding());
        QCOMPARE(f.app.backend->count(QStringLiteral("uploadDocument")), 0);

        stand_in::await(f.app.controller->leaveDemo());
        QTRY_COMPARE(f.app.backend->count(QStringLiteral("uploadDocument")), 1);
        QTRY_VERIFY(!f.screen->intake().adding());
        QVERIFY(!inbox.hasHeld());
        QCOMPARE(f.app.backend->rows.size(), 1);
        QCOMPARE(f.app.backend->rows.first().document.originalName, QStringLiteral("letter.pdf"));
    }

private:
    QString language;
};

int main(int argc, char **argv)
{
    return runInLanguages(argc, argv, [](const QString &language) { return new TestWorkspaceHostDrop(language); });
}

#include "tst_workspace_host_drop.moc"

#include "app/ui/workspace/screen_fixture.h"

#include "host/incoming_files_handler.h"
#include "services/intake/incoming_inbox.h"
#include "support/test_data.h"
#include "services/capture/capture_service.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/workspace/workspace_intake.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The application's and the host's end of the process messenger, linked.
struct LinkedMessengers
{
    LinkedMessengers() { platform::BinaryMessenger::link(app, host); }
    platform::BinaryMessenger app;
    platform::BinaryMessenger host;
};

// The main screen in a window whose host end of the incoming-files channel is live, as in the
// program: a drop on the window reaches the screen through the inbox.
struct DropRig
{
    explicit DropRig(const QString &language)
        : inbox(std::make_unique<MethodIncomingChannel>(&messengers.app)),
          screen(language, &inbox,
                 [channel = static_cast<MethodIncomingChannel *>(&inbox.channel())] {
                     CaptureService::Sources sources;
                     sources.incoming = channel;
                     return std::make_unique<CaptureService>(sources);
                 }),
          handler(&messengers.host, &screen.window, environment(dir))
    {
        stand_in::await(inbox.start());
    }

    static IncomingFilesHandler::Environment environment(const QTemporaryDir &dir)
    {
        IncomingFilesHandler::Environment env;
        env.inboxRoot = dir.filePath(QStringLiteral("inbox"));
        env.processId = 4242;
        env.processRunning = [](quint32) { return false; };
        env.now = [] { return QDateTime(QDate(2026, 12, 10), QTime(9, 0)); };
        return env;
    }

    // Copies the test letter under each name and drops the copies on the window as the desktop
    // would; whether the window took the drop.
    bool drop(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names) {
            const QString path = dir.filePath(name);
            if (!QFile::copy(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")), path))
                return false;
            urls << QUrl::fromLocalFile(path);
        }
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&screen.window, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&screen.window, &event);
        return event.isAccepted();
    }

    QTemporaryDir dir;
    LinkedMessengers messengers;
    IncomingInbox inbox;
    ScreenFixture screen;
    IncomingFilesHandler handler;
};

} // namespace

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
        DropRig rig(language);
        ScreenFixture &f = rig.screen;
        QVERIFY(rig.drop({QStringLiteral("letter-one.pdf"), QStringLiteral("letter-two.pdf")}));

        QTRY_COMPARE(f.app.backend->count(QStringLiteral("uploadDocument")), 2);
        QTRY_VERIFY(!f.screen->intake().adding());
        QStringList names;
        for (const FakeDocumentRow &row : f.app.backend->rows)
            names << row.document.originalName;
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("letter-one.pdf"), QStringLiteral("letter-two.pdf")}));
        QVERIFY(!rig.inbox.hasHeld());
        // The list shows them.
        QTRY_COMPARE(f.screen->rows()->listModel()->rowCount(), 2);
    }

    // Files dropped while the sample workspace is shown wait in the inbox; the main screen of
    // the signed-in account takes them once the sample workspace ends.
    void droppedFilesWaitWhileTheSampleWorkspaceIsShown()
    {
        DropRig rig(language);
        ScreenFixture &f = rig.screen;

        f.app.controller->enterDemo();
        QVERIFY(f.app.controller->session().user()); // still signed in behind the samples
        QCoreApplication::processEvents();

        QVERIFY(rig.drop({QStringLiteral("letter.pdf")}));
        QTRY_VERIFY(rig.inbox.hasHeld());
        QTest::qWait(50);
        QVERIFY(rig.inbox.hasHeld());
        QVERIFY(!f.screen->intake().adding());
        QCOMPARE(f.app.backend->count(QStringLiteral("uploadDocument")), 0);

        stand_in::await(f.app.controller->leaveDemo());
        QTRY_COMPARE(f.app.backend->count(QStringLiteral("uploadDocument")), 1);
        QTRY_VERIFY(!f.screen->intake().adding());
        QVERIFY(!rig.inbox.hasHeld());
        QCOMPARE(f.app.backend->rows.size(), 1);
        QCOMPARE(f.app.backend->rows.first().document.originalName, QStringLiteral("letter.pdf"));
    }

private:
    QString language;
};

int main(int argc, char **argv)
{
    return runInLanguages(argc, argv,
                          [](const QString &language) { return new TestWorkspaceHostDrop(language); });
}

#include "tst_workspace_host_drop.moc"

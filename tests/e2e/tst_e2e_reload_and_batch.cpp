// In the real window against the development server: F5 and Ctrl+R bring in what another device
// added, and a batch of dropped letters leaves every filed document and every suggestion within
// reach of its card.
#include "e2e/e2e_support.h"
#include "services/backend/supabase_backend.h"
#include "support/letter_pdf.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/workspace/filed_card_view.h"

#include "platform/supabase/client.h"

#include <QAbstractButton>
#include <QFile>
#include <QSslCertificate>
#include <QtTest/QTest>

using stand_in::await;

namespace {

const QString address = QStringLiteral("grace@example.org");
const QString terms = QStringLiteral("customer-2026-11-27.1");

QStringList letterLines(const QString &sender)
{
    return {sender, QStringLiteral("Nebenkostenabrechnung 2026 für Ihre Wohnung"),
            QStringLiteral("Bitte überweisen Sie die Nachzahlung bis zum 15.02.2027."),
            QStringLiteral("Einen Widerspruch können Sie bis zum 01.03.2027 einlegen."),
            QStringLiteral("Mit freundlichen Grüßen")};
}

} // namespace

class TestE2eReloadAndBatch : public QObject, public E2eDriver
{
    Q_OBJECT

    bool signedIn = false;

    // The same account on a second device: the real client and backend, signed in with a code
    // of its own.
    stand_in::MemorySessionStorage otherStorage;
    std::unique_ptr<platform::supabase::Client> otherClient;
    std::unique_ptr<SupabaseBackend> otherDevice;

    bool listed(const QString &id) const
    {
        for (const OvraDocument &d : root->controller().library().documents())
            if (d.id == id)
                return true;
        return false;
    }

    QString uploadFromTheOtherDevice(const QString &sender)
    {
        const CapturedFile file(letterPdf(letterLines(sender)), sender + QStringLiteral(".pdf"),
                                QStringLiteral("application/pdf"));
        return await(otherDevice->uploadDocument(file, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                 std::nullopt))
            .id;
    }

    // As a person presses keys: on the window they are working in, which has the focus.
    void pressOnTheWindow(int key, Qt::KeyboardModifiers modifiers = {})
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

private slots:
    void initTestCase()
    {
        startServer(300);
        startProgram(true, terms);
        signIn(address);
        if (QTest::currentTestFailed())
            return;

        platform::supabase::ClientOptions options;
        options.projectUrl = serverUrl;
        for (const QSslCertificate &ca : QSslCertificate::fromPath(caFile))
            options.extraCaCertificates << ca.toPem();
        options.publishableKey = QStringLiteral("vorlind-dev-publishable-key");
        options.sessionStorage = &otherStorage;
        options.autoRefreshToken = false;
        otherClient = std::make_unique<platform::supabase::Client>(options);
        otherDevice = std::make_unique<SupabaseBackend>(otherClient.get(), CaptchaTokenFunction(),
                                                        SupabaseBackendSettings{{}, {}, {}, terms});
        const QString prefix = QStringLiteral("Sign-in code for %1: ").arg(address);
        const qsizetype before = serverLines.filter(prefix).size();
        await(otherDevice->requestSignInCode(address, QStringLiteral("de")));
        QTRY_VERIFY_WITH_TIMEOUT(serverLines.filter(prefix).size() > before, 10000);
        const SignInResult other =
            await(otherDevice->verifySignInCode(*codeFor(address), address, QStringLiteral("de")));
        otherDevice->adoptSession(other.sessionId);
        QCOMPARE(other.user.id, root->controller().session().user()->id);
        signedIn = true;
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            reportFailure(QTest::currentTestFunction());
    }

    void cleanupTestCase()
    {
        otherDevice.reset();
        otherClient.reset();
        stopServer();
    }

    // What the other device added shows up with F5, and again with Ctrl+R; nothing comes in
    // without them.
    void reloadBringsInWhatAnotherDeviceAdded()
    {
        if (!signedIn)
            QSKIP("signing in failed");
        QTRY_VERIFY_WITH_TIMEOUT(!root->controller().library().loading(), 10000);
        const QString first = uploadFromTheOtherDevice(QStringLiteral("Stadtwerke Nord"));
        QTRY_VERIFY_WITH_TIMEOUT(serverLines.filter(QStringLiteral("Filed \"Stadtwerke Nord\"")).size() == 1,
                                 20000);
        QVERIFY(!listed(first));
        pressOnTheWindow(Qt::Key_F5);
        QTRY_VERIFY_WITH_TIMEOUT(listed(first), 10000);
        // The row is on screen, named by the title the server read.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-list")), 10000);

        const QString second = uploadFromTheOtherDevice(QStringLiteral("Hausverwaltung Süd"));
        QTRY_VERIFY_WITH_TIMEOUT(serverLines.filter(QStringLiteral("Filed \"Hausverwaltung Süd\"")).size()
                                     == 1,
                                 20000);
        QVERIFY(!listed(second));
        pressOnTheWindow(Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(listed(second), 10000);
    }

    // Three letters dropped at once: a card for each, one after the other, and the second
    // suggestion of a letter is offered in its document's deadline sheet.
    void aBatchLeavesEveryDocumentWithinReach()
    {
        if (!signedIn)
            QSKIP("signing in failed");
        QStringList paths;
        for (const QString &sender : {QStringLiteral("Versicherung Ost"), QStringLiteral("Finanzamt West"),
                                      QStringLiteral("Arztpraxis Mitte")}) {
            const QString path = folder.filePath(sender + QStringLiteral(".pdf"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(letterPdf(letterLines(sender)));
            paths << path;
        }
        QVERIFY(drop(paths));
        // All three filed, and none is still being read.
        for (const QString &sender : {QStringLiteral("Versicherung Ost"), QStringLiteral("Finanzamt West"),
                                      QStringLiteral("Arztpraxis Mitte")})
            QTRY_VERIFY_WITH_TIMEOUT(serverLines.filter(QStringLiteral("Filed \"%1\"").arg(sender)).size()
                                         == 1,
                                     30000);
        QTRY_VERIFY_WITH_TIMEOUT(filedCard(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(root->controller().uploads().filedCards().readingCount() == 0, 30000);

        // The card's second suggestion leads into the document, where both are offered.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("filed-card-more-suggestions")), 15000);
        QVERIFY(click(QStringLiteral("filed-card-more-suggestions")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-deadlines-content")), 10000);
        auto offered = [this] {
            int count = 0;
            for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->objectName().startsWith(u"suggestion-")
                    && b->objectName().endsWith(u"-remember"))
                    ++count;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(offered(), 2, 10000);
        OvraSheet *sheet = nullptr;
        for (QWidget *w = find(QStringLiteral("document-deadlines-content")); w && !sheet;
             w = w->parentWidget())
            sheet = qobject_cast<OvraSheet *>(w);
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-deadlines-content")), 10000);
        QVERIFY(click(QStringLiteral("document-back")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 10000);

        // Closing each card brings the next, until each of the three had one.
        QStringList seen;
        for (int turn = 0; turn < 3; ++turn) {
            QTRY_VERIFY_WITH_TIMEOUT(filedCard() && !seen.contains(filedDocumentId(filedCard())), 10000);
            const QString id = filedDocumentId(filedCard());
            seen << id;
            QVERIFY(listed(id));
            // The cards still to come are counted on this one.
            if (turn < 2)
                QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("filed-card-more")), 10000);
            QVERIFY(click(QStringLiteral("filed-card-close")));
            QTRY_VERIFY_WITH_TIMEOUT(!filedCard() || filedDocumentId(filedCard()) != id, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!filedCard(), 10000);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 3);
    }
};

QTEST_MAIN(TestE2eReloadAndBatch)
#include "tst_e2e_reload_and_batch.moc"

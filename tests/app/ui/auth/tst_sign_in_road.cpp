#include "app/ui/auth/screen_fixture.h"

#include "support/stand_in/hosted_controller.h"
#include "ui/auth/consent_gate_rule.h"
#include "ui/root/ovra_app.h"

#include <QCheckBox>

using nlohmann::json;
using stand_in::Fault;
using stand_in::Reply;
using namespace std::chrono_literals;

namespace {

const QString address = QStringLiteral("ada@example.org");
// The build's store-review address, as the build setting gives it to the backend.
const QString reviewAddress = QStringLiteral("review@vorlind.example");
const QString reviewCode = QStringLiteral("4817305926");

// Builds the error body of the auth endpoints. The status goes in as "code" and has to be given to
// Reply::json as well, which sets the status of the reply: a 403 appears in both places.
json authError(int status, const char *code, const char *message)
{
    return json{{"code", status}, {"error_code", code}, {"msg", message}};
}

} // namespace

// The whole sign-in over the hosted-service backend and the local HTTPS stand-in, through the
// application's root: request a code, enter it, give the consents, land in the workspace.
class SignInRoadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<stand_in::HostedController> app;
    // Borrowed from app, like controller below; both are valid between init() and cleanup().
    stand_in::StandInServer *server = nullptr;
    AppController *controller = nullptr;
    // Built on *controller, so it has to be destroyed before app.
    std::unique_ptr<OvraApp> root;

    // Returns the first visible widget of that name and type, passing over hidden ones, or null if
    // there is none. With the default type it serves as a plain check for presence.
    template<typename W = QWidget>
    W *find(const QString &id) const
    {
        for (W *candidate : root->findChildren<W *>(id))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }

    // The label's whole text has to match, not just a part of it.
    bool showsText(const QString &text) const
    {
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }

    // Waits until the button is both visible and enabled. On a timeout the macro marks the test as
    // failed and returns from this helper, so the null pointer below is not reached, but the
    // caller carries on.
    void click(const QString &id)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(find<QAbstractButton>(id) && find<QAbstractButton>(id)->isEnabled(),
                                  qPrintable(id), 10000);
        find<QAbstractButton>(id)->click();
    }

    void type(const QString &id, const QString &text)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(find<QLineEdit>(id), qPrintable(id), 10000);
        QLineEdit *field = find<QLineEdit>(id);
        field->setFocus();
        // Select and delete first, so that the new text replaces the old. The text then arrives as
        // single key presses, which the field handles like a user's typing.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // From the first step to the code step; code: what the server e-mailed.
    void reachCodeStep(QString &code)
    {
        // The code is handed back through the parameter because the waiting macros contain a bare
        // return and need a void function. If a wait fails, the caller's string stays empty, and
        // callers check for that.
        type(QStringLiteral("auth-email"), address);
        click(QStringLiteral("auth-submit"));
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("auth-terms")), 10000);
        find<QCheckBox>(QStringLiteral("auth-terms"))->click();
        find<QCheckBox>(QStringLiteral("health-consent"))->click();
        // The same button name serves the e-mail, consent and code steps, so the wait for the next
        // step's widget is what tells them apart.
        click(QStringLiteral("auth-submit"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-code")), 10000);
        const std::optional<QString> userId = server->userIdByEmail(address);
        // Adds the account row for the new user by hand, linked through user_id. The check for an
        // empty table keeps a second row out.
        if (userId && server->table(QStringLiteral("accounts")).empty())
            server->table(QStringLiteral("accounts"))
                .push_back(json{{"user_id", userId->toStdString()}, {"locale", "de"}});
        // If no code was sent this becomes an empty string.
        code = server->lastCode(address).value_or(QString());
    }

private Q_SLOTS:
    void init()
    {
        // The name of the running test picks the setup: one that starts with "review" gets the
        // review address, the others an empty one. Renaming the review test would therefore change
        // what it runs against.
        const bool review = QByteArray(QTest::currentTestFunction()).startsWith("review");
        // The language gets a fixed region: "ar" becomes "ar_DE".
        app = std::make_unique<stand_in::HostedController>(
            stand_in::HostedController::Options{screenLanguage() + QStringLiteral("_DE"), testTerms,
                                                review ? reviewAddress : QString()});
        server = &app->server;
        controller = app->controller.get();
        // An empty result with no further page, enough for the workspace to open without
        // documents.
        server->setFunction(QStringLiteral("search"), [](const stand_in::RecordedRequest &, const QString &) {
            return Reply::json(json{{"documents", json::array()}, {"next_cursor", nullptr}});
        });
        // Set before initialize() and before the window is built, so that both start with
        // onboarding done and the language chosen.
        app->preferences.values.insert(QStringLiteral("onboarded"), true);
        app->preferences.values.insert(QStringLiteral("locale"), screenLanguage());
        stand_in::await(controller->initialize());
        root = std::make_unique<OvraApp>(*controller, nullptr);
        root->resize(500, 660);
        root->show();
        // Each test starts from the sign-in screen; the wait allows the root time to get there.
        QTRY_COMPARE_WITH_TIMEOUT(root->home(), OvraApp::Home::auth, 10000);
    }

    void cleanup()
    {
        // The order matters: the window uses the controller, and app owns controller and server,
        // so the window goes first and app last.
        root.reset();
        controller = nullptr;
        server = nullptr;
        app.reset();
    }

    void signInGiveConsentsLandInTheWorkspace()
    {
        QString code;
        reachCodeStep(code);
        QVERIFY(!code.isEmpty());
        type(QStringLiteral("auth-code"), code);
        click(QStringLiteral("auth-submit"));
        QTRY_COMPARE_WITH_TIMEOUT(root->home(), OvraApp::Home::workspace, 15000);
        // Landing in the workspace must not leave the consents still on their way.
        QVERIFY(!controller->session().savingConsents());
        QCOMPARE(controller->session().user()->email, address);
        // Ticked before there was a session, the consents must have been recorded after sign-in
        // with the versions in force.
        QCOMPARE(controller->session().user()->termsVersion, testTerms);
        QCOMPARE(controller->session().user()->healthConsentVersion, QStringLiteral("e1-2026-11-26"));
    }

    // The review account gets no e-mail: "review-login" judges its ten-digit code, and the code
    // field completes by itself at ten digits, not at eight.
    void reviewAccountSignsInWithItsTenDigitCode()
    {
        QList<json> logins;
        server->setFunction(QStringLiteral("review-login"), [this,
                                                             &logins](const stand_in::RecordedRequest &request,
                                                                      const QString &) {
            // Noted before the code is judged, so a refused attempt would count too.
            logins << request.json();
            // A request without a code reads as an empty string and is refused like a wrong one.
            if (request.json().value("code", std::string()) != reviewCode.toStdString())
                return Reply::json(401, json{{"error", "review_session_failed"}});
            QString userId = server->userIdByEmail(reviewAddress).value_or(QString());
            // The user and the account row are made at the first accepted login, since no code
            // request created them earlier.
            if (userId.isEmpty()) {
                userId = server->createUser(reviewAddress);
                server->table(QStringLiteral("accounts"))
                    .push_back(json{{"user_id", userId.toStdString()}, {"locale", "de"}});
            }
            return Reply::json(json{{"refresh_token", server->issueRefreshToken(userId).toStdString()}});
        });
        // Spaces and capitals are deliberate: the login request checked below must carry the
        // address trimmed and in lower case.
        type(QStringLiteral("auth-email"), QStringLiteral("  Review@Vorlind.example "));
        click(QStringLiteral("auth-submit"));
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("auth-terms")), 10000);
        find<QCheckBox>(QStringLiteral("auth-terms"))->click();
        find<QCheckBox>(QStringLiteral("health-consent"))->click();
        click(QStringLiteral("auth-submit"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-code")), 10000);
        // Neither a request for a code nor a sent code may exist for this address.
        QVERIFY(server->requestsTo("POST", QStringLiteral("/auth/v1/otp")).isEmpty());
        QVERIFY(!server->lastCode(reviewAddress));

        // Eight digits are a normal account's code length: nothing is sent yet.
        type(QStringLiteral("auth-code"), reviewCode.left(8));
        // Gives a submit that comes too early time to reach the server, as an immediate check
        // could miss it.
        QTest::qWait(200);
        QVERIFY(logins.isEmpty());
        // Keys go straight to the field because type() would first clear the eight digits. The
        // last two complete the code, and no button is pressed.
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("auth-code")), reviewCode.mid(8));
        QTRY_COMPARE_WITH_TIMEOUT(root->home(), OvraApp::Home::workspace, 15000);
        // Completing the field must send the code once, not twice.
        QCOMPARE(logins.size(), 1);
        QVERIFY(logins.first()
                == (json{{"email", reviewAddress.toStdString()}, {"code", reviewCode.toStdString()}}));
        QCOMPARE(controller->session().user()->email, reviewAddress);
        QVERIFY(server->requestsTo("POST", QStringLiteral("/auth/v1/verify")).isEmpty());
    }

    // The word in each row selects the branch that sets up the failure and the expected text.
    void failuresShowTheirText_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("wrong code") << "wrong";
        QTest::newRow("expired code") << "expired";
        QTest::newRow("too many attempts") << "rate";
        QTest::newRow("no connection") << "offline";
    }
    void failuresShowTheirText()
    {
        QFETCH(QString, failure);
        QString code;
        reachCodeStep(code);
        QVERIFY(!code.isEmpty());
        QString expected;
        if (failure == QLatin1String("wrong")) {
            // Picks a code that is sure to differ from the real one: 111111, or 222222 if the real
            // one happens to be 111111.
            code = code == QLatin1String("111111") ? QStringLiteral("222222") : QStringLiteral("111111");
            expected = texts().authInvalidCode();
        } else if (failure == QLatin1String("expired")) {
            // Here the real code is typed, and the scripted 403 makes it fail; the user sees the
            // same text as for a wrong code.
            server->scriptFault("POST", QStringLiteral("/auth/v1/verify"),
                                Fault{Reply::json(403, authError(403, "otp_expired",
                                                                 "Token has expired or is invalid")),
                                      0, false});
            expected = texts().authInvalidCode();
        } else if (failure == QLatin1String("rate")) {
            server->scriptFault("POST", QStringLiteral("/auth/v1/verify"),
                                Fault{Reply::json(429, authError(429, "over_request_rate_limit",
                                                                 "Too many requests")),
                                      0, false});
            // The server's over_request_rate_limit has to arrive as the application's own
            // rate_limited.
            expected = errorMessage(texts(), QStringLiteral("rate_limited"));
        } else {
            // Every attempt of the client meets a dropped connection.
            server->scriptFault("POST", QStringLiteral("/auth/v1/verify"), Fault{std::nullopt, 0, true}, 50);
            expected = errorMessage(texts(), QStringLiteral("connection_error"));
        }
        type(QStringLiteral("auth-code"), code);
        click(QStringLiteral("auth-submit"));
        QTRY_VERIFY_WITH_TIMEOUT(showsText(expected), 15000);
        // After a failure the user stays on the code step with the typed code still in the field,
        // ready to be corrected, and no session has begun.
        QCOMPARE(root->home(), OvraApp::Home::auth);
        QVERIFY(find(QStringLiteral("auth-code")));
        QCOMPARE(find<QLineEdit>(QStringLiteral("auth-code"))->text(), code);
        QVERIFY(!controller->session().user());
        // The ticked consents must not be left in the state of being saved when sign-in failed.
        QVERIFY(!controller->session().savingConsents());
    }
};

SCREEN_TEST_MAIN(SignInRoadTest, "de", "ar")
#include "tst_sign_in_road.moc"

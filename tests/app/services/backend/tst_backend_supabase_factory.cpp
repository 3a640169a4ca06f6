/*
 * Checks how BackendConfig::create turns build settings and a secure store into a backend. Origins
 * that are not usable https addresses must be refused with one fixed message, and a good origin
 * must yield a Supabase backend that takes up the session already in the store. QtTest runs the
 * slots in the order they are declared, and the refusals have to stay ahead of the successful
 * build.
 */
#include "platform/secure_store/memory_secure_store.h"
#include "services/backend/backend_config.h"
#include "services/backend/supabase_backend.h"
#include "services/secure_local_storage.h"
#include "support/stand_in/await.h"

#include <QDateTime>
#include <QtTest/QTest>

using nlohmann::json;
using stand_in::await;

namespace {

// The key and the other values stay the same for each test, so a refusal can be traced to the
// origin alone.
BuildSettings settingsWithOrigin(const QString &origin)
{
    return BuildSettings{origin, QStringLiteral("sb_publishable_abc123"),
                         QStringLiteral("https://www.vorlind.example"),
                         QStringLiteral("customer-2026-11-27.1")};
}

} // namespace

class BackendSupabaseFactoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The last two rows do start with https, so looking at the scheme is not enough: user
    // information and a missing host are refused as well.
    void originThatIsNotHttpsIsRefused_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::newRow("empty") << "";
        QTest::newRow("http") << "http://project.example";
        QTest::newRow("user information") << "https://user@project.example";
        QTest::newRow("no host") << "https://";
    }
    void originThatIsNotHttpsIsRefused()
    {
        QFETCH(QString, origin);
        try {
            await(BackendConfig::create(settingsWithOrigin(origin),
                                        std::make_unique<platform::MemorySecureStore>()));
            QFAIL("built");
        } catch (const std::logic_error &error) {
            // One message covers both the address and the key, so the text does not tell which of
            // them was at fault.
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("SUPABASE_URL (https) und SUPABASE_PUBLISHABLE_KEY fehlen oder "
                                    "sind ungueltig."));
        }
    }

    // Runs after the refusals: the first successful build makes the client of the process.
    void createBuildsTheEmailCodeBackendOverTheGivenStore()
    {
        auto store = std::make_unique<platform::MemorySecureStore>();
        // The expiry is set one hour from now rather than to a fixed date, so the session is still
        // valid whenever the test runs.
        const json session{{"access_token", "at-1"},
                           {"refresh_token", "rt-1"},
                           {"token_type", "bearer"},
                           {"expires_at", QDateTime::currentSecsSinceEpoch() + 3600},
                           {"user", {{"id", "u-1"}, {"email", "anna@example.org"}}}};
        // The entry must be in place before the store is moved into create, because the test no
        // longer owns the store afterwards.
        store->entries.insert(SecureLocalStorage::storageKey, QString::fromStdString(session.dump()));

        BuildSettings settings = settingsWithOrigin(QStringLiteral("https://project.example"));
        // Stored in lower case without blanks. The check below asks with a leading blank and
        // capitals, so the comparison has to ignore both.
        settings.reviewEmail = QStringLiteral("review@vorlind.example");
        const std::shared_ptr<VorlindBackend> backend =
            await(BackendConfig::create(settings, std::move(store)));
        // A plain view of the same object; the shared pointer keeps ownership and must outlive its
        // use.
        auto *supabase = dynamic_cast<SupabaseBackend *>(backend.get());
        QVERIFY(supabase);
        // The build's review address reaches the backend; other addresses are ordinary.
        QVERIFY(supabase->isReviewAddress(QStringLiteral(" Review@Vorlind.example")));
        QVERIFY(!supabase->isReviewAddress(QStringLiteral("anna@example.org")));
        // The further groups of operations are separate interfaces, and the one object built here
        // has to offer these five.
        QVERIFY(dynamic_cast<DeadlineBackend *>(backend.get()));
        QVERIFY(dynamic_cast<ConsentBackend *>(backend.get()));
        QVERIFY(dynamic_cast<ProfilePhotoBackend *>(backend.get()));
        QVERIFY(dynamic_cast<DuplicateBackend *>(backend.get()));
        QVERIFY(dynamic_cast<CategoryCountBackend *>(backend.get()));
        // The flags are matched by position, so reordering the fields of BackendCapabilities
        // changes what this line demands.
        QCOMPARE(await(backend->capabilities()), (BackendCapabilities{true, false, true, false, true}));
        // The stored session was taken up from the store handed in.
        QVERIFY(await(supabase->restoreSession()).has_value());
        // Comes last, after the final use of both pointers to the backend.
        backend->dispose();
    }
};

QTEST_GUILESS_MAIN(BackendSupabaseFactoryTest)
#include "tst_backend_supabase_factory.moc"

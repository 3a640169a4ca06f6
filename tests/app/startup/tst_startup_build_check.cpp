/*
 * Table-driven tests of the checks on build settings and of the start-up plan drawn from them.
 * Each test starts from its own copy of the valid settings and changes what its row is about. The
 * key and terms tables run every value twice, through the single check and through
 * storeModeProblems, so the two cannot drift apart. Problems are the names of the bad settings in
 * a fixed order, and decide must pass on that same list.
 */
#include "services/product_config.h"
#include "services/backend/backend_config.h"
#include "startup.h"

#include <QTest>

namespace {

// Returned by value, so a test can spoil one field without touching another row. The web site ends
// in a slash here, which the checks must accept.
BuildSettings goodSettings()
{
    return BuildSettings{QStringLiteral("https://project.example"), QStringLiteral("sb_publishable_abc123"),
                         QStringLiteral("https://www.vorlind.example/"),
                         QStringLiteral("customer-2026-11-27.1")};
}

} // namespace

// Test columns carry their values as meta-types, so types used in addColumn and QFETCH are
// declared here, at global scope.
Q_DECLARE_METATYPE(BuildSettings)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestStartupBuildCheck : public QObject
{
    Q_OBJECT
private slots:
    void httpsOrigin_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("origin") << "https://project.example" << true;
        // A single slash as the whole path still counts as an origin; "/api" and "//" further down
        // do not.
        QTest::newRow("trailing slash") << "https://project.example/" << true;
        QTest::newRow("port") << "https://project.example:8443" << true;
        // The scheme is compared without regard to case.
        QTest::newRow("upper-case scheme") << "HTTPS://project.example" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("http") << "http://project.example" << false;
        QTest::newRow("no scheme") << "project.example" << false;
        QTest::newRow("path segment") << "https://project.example/api" << false;
        QTest::newRow("two slashes") << "https://project.example//" << false;
        // An empty part counts as present: nothing follows the question mark, yet the value fails.
        // The same holds for a bare "#" and a bare "@" below.
        QTest::newRow("empty query") << "https://project.example/?" << false;
        QTest::newRow("query") << "https://project.example?x=1" << false;
        QTest::newRow("empty fragment") << "https://project.example#" << false;
        QTest::newRow("fragment") << "https://project.example/#top" << false;
        QTest::newRow("user info") << "https://user:pw@project.example" << false;
        QTest::newRow("empty user info") << "https://@project.example" << false;
        // The scheme is right and the path is only a slash, so it is the empty host that must make
        // this fail.
        QTest::newRow("no host") << "https:///" << false;
        QTest::newRow("scheme only") << "https:" << false;
    }
    void httpsOrigin()
    {
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QCOMPARE(BuildSettings::httpsOrigin(value), ok);
    }

    void publishableKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "sb_publishable_abc123" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("inner blank") << "sb_publishable abc" << false;
        // The key is judged as it stands, not trimmed first, so white space at either end fails
        // just like white space inside.
        QTest::newRow("trailing newline") << "sb_publishable_abc\n" << false;
        QTest::newRow("leading blank") << " sb_publishable_abc" << false;
        QTest::newRow("trailing blank") << "sb_publishable_abc " << false;
        QTest::newRow("tab") << "sb\tabc" << false;
        // These three rows use white space outside ASCII. A check that knew only the blank, tab
        // and newline would let them pass.
        QTest::newRow("no-break space") << QStringLiteral("sb\u00A0abc") << false;
        QTest::newRow("ideographic space") << QStringLiteral("sb\u3000abc") << false;
        QTest::newRow("line separator") << QStringLiteral("sb_publishable_abc\u2028") << false;
    }
    void publishableKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, ok);
        QCOMPARE(BackendConfig::publishableKeyOk(key), ok);
        BuildSettings settings = goodSettings();
        settings.supabasePublishableKey = key;
        // The flag is turned round: a key that passes must be missing from the list, and one that
        // fails must be named in it.
        QCOMPARE(BackendConfig::storeModeProblems(true, settings).contains("SUPABASE_PUBLISHABLE_KEY"), !ok);
    }

    void termsVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("ok");
        QTest::newRow("shipped") << "customer-2026-11-27.1" << true;
        // The upper end of the running number: 9999 passes, while 10000 below fails for its fifth
        // digit. The lower end is 1, as 0 and a leading zero are refused.
        QTest::newRow("number 9999") << "customer-2026-11-27.9999" << true;
        QTest::newRow("number 10") << "customer-2026-11-27.10" << true;
        QTest::newRow("number 0") << "customer-2026-11-27.0" << false;
        QTest::newRow("leading zero") << "customer-2026-11-27.01" << false;
        QTest::newRow("five digits") << "customer-2026-11-27.10000" << false;
        QTest::newRow("two-digit year") << "customer-26-11-27.1" << false;
        QTest::newRow("one-digit month") << "customer-2026-1-27.1" << false;
        QTest::newRow("no number") << "customer-2026-11-27" << false;
        QTest::newRow("upper case") << "Customer-2026-11-27.1" << false;
        QTest::newRow("trailing text") << "customer-2026-11-27.1x" << false;
        // In a regular expression "$" also matches before a final newline, so a pattern ending
        // that way would accept this value. The match has to cover the whole string.
        QTest::newRow("trailing newline") << "customer-2026-11-27.1\n" << false;
        // The month is 11 in Arabic-Indic digits. Unicode counts them as digits, so the check must
        // ask for ASCII 0 to 9.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("customer-2026-\u0661\u0661-27.1") << false;
        QTest::newRow("dot for a dash") << "customer-2026.11-27.1" << false;
        // A pilot version is no customer version, although accountTermsPath knows this very one.
        QTest::newRow("pilot") << "pilot-2026-11-19.3" << false;
        QTest::newRow("empty") << "" << false;
    }
    void termsVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, ok);
        QCOMPARE(ProductConfig::isCustomerTermsVersion(version), ok);
        BuildSettings settings = goodSettings();
        settings.customerTermsVersion = version;
        QCOMPARE(BackendConfig::storeModeProblems(true, settings).contains("VORLIND_CUSTOMER_TERMS_VERSION"),
                 !ok);
    }

    void storeModeProblems_data()
    {
        QTest::addColumn<BuildSettings>("settings");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("all good") << goodSettings() << QStringList();
        // Default settings fail all four checks, so this row pins the complete list and its order.
        QTest::newRow("all empty") << BuildSettings{}
                                   << QStringList{"SUPABASE_URL", "SUPABASE_PUBLISHABLE_KEY", "WEBSITE_URL",
                                                  "VORLIND_CUSTOMER_TERMS_VERSION"};
        BuildSettings pathAndQuery = goodSettings();
        pathAndQuery.supabaseUrl = "https://project.example/rest";
        pathAndQuery.websiteUrl = "https://www.vorlind.example/?lang=de";
        QTest::newRow("url path, website query")
            << pathAndQuery << QStringList{"SUPABASE_URL", "WEBSITE_URL"};
        // The version is spoiled before the web site, yet the web site is expected first: the
        // order comes from the checks, not from the assignments.
        BuildSettings lastTwo = goodSettings();
        lastTwo.customerTermsVersion = "customer-2026-11-27.0";
        lastTwo.websiteUrl = "http://www.vorlind.example";
        QTest::newRow("order kept") << lastTwo
                                    << QStringList{"WEBSITE_URL", "VORLIND_CUSTOMER_TERMS_VERSION"};
    }
    void storeModeProblems()
    {
        QFETCH(BuildSettings, settings);
        QFETCH(QStringList, problems);
        QCOMPARE(BackendConfig::storeModeProblems(true, settings), problems);
        // With the first argument false nothing is reported, not even for the row where all
        // settings are empty.
        QCOMPARE(BackendConfig::storeModeProblems(false, settings), QStringList());
    }

    void website_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("help"); // empty: no web site
        QTest::addColumn<bool>("canAcceptTerms");
        QTest::newRow("origin") << "https://www.vorlind.example"
                                << "https://www.vorlind.example/hilfe/" << true;
        QTest::newRow("trailing slash") << "https://www.vorlind.example/"
                                        << "https://www.vorlind.example/hilfe/" << true;
        // A port is part of the origin and must survive into the page address.
        QTest::newRow("port") << "https://www.vorlind.example:444"
                              << "https://www.vorlind.example:444/hilfe/" << true;
        QTest::newRow("http") << "http://www.vorlind.example"
                              << "" << false;
        QTest::newRow("path") << "https://www.vorlind.example/de/"
                              << "" << false;
        QTest::newRow("query") << "https://www.vorlind.example/?a"
                               << "" << false;
        QTest::newRow("fragment") << "https://www.vorlind.example/#a"
                                  << "" << false;
        QTest::newRow("user info") << "https://me@www.vorlind.example"
                                   << "" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void website()
    {
        QFETCH(QString, setting);
        QFETCH(QString, help);
        QFETCH(bool, canAcceptTerms);
        BuildSettings settings = goodSettings();
        settings.websiteUrl = setting;
        const auto page = ProductConfig::page("hilfe/", settings);
        // An empty expected address stands for no value at all. For a bad setting, page and
        // website must both come back empty instead of building a broken address.
        QCOMPARE(page.has_value(), !help.isEmpty());
        QCOMPARE(ProductConfig::website(settings).has_value(), !help.isEmpty());
        if (page)
            QCOMPARE(page->toString(), help);
        QCOMPARE(ProductConfig::canAcceptCustomerTerms(settings), canAcceptTerms);
    }
    // The table above varies the web site under a good version; this is the reverse. The site is
    // valid, but the version lacks its ".1", and that alone must prevent acceptance.
    void termsNeedWellFormedVersion()
    {
        BuildSettings settings = goodSettings();
        settings.customerTermsVersion = "customer-2026-11-27";
        QVERIFY(ProductConfig::website(settings).has_value());
        QVERIFY(!ProductConfig::canAcceptCustomerTerms(settings));
    }

    void accountTermsPath_data()
    {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<std::optional<QString>>("path");
        using V = std::optional<QString>;
        // No version means the account takes the one from the settings, here
        // customer-2026-11-27.1. An empty string is different: it is a version, a malformed one,
        // and yields no path in the last row.
        QTest::newRow("none: current terms") << V() << V("agb/customer-2026-11-27.1/");
        // A well-formed customer version gets its own folder even when it is not the one in the
        // settings.
        QTest::newRow("customer") << V("customer-2025-01-02.7") << V("agb/customer-2025-01-02.7/");
        QTest::newRow("customer 9999") << V("customer-2026-11-27.9999") << V("agb/customer-2026-11-27.9999/");
        QTest::newRow("customer number 0") << V("customer-2026-11-27.0") << V();
        QTest::newRow("customer leading zero") << V("customer-2026-11-27.05") << V();
        QTest::newRow("customer one-digit month") << V("customer-2026-1-27.1") << V();
        // This exact pilot version maps to a fixed folder without a version in its name. Number 4
        // of the same day, in the next row, has no path.
        QTest::newRow("pilot") << V("pilot-2026-11-19.3") << V("pilotbedingungen/");
        QTest::newRow("other pilot") << V("pilot-2026-11-19.4") << V();
        QTest::newRow("empty") << V("") << V();
    }
    void accountTermsPath()
    {
        QFETCH(std::optional<QString>, version);
        QFETCH(std::optional<QString>, path);
        QCOMPARE(ProductConfig::accountTermsPath(version, goodSettings()), path);
    }

    void decide_data()
    {
        QTest::addColumn<BuildSettings>("settings");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<bool>("reportErrors");
        QTest::newRow("good") << goodSettings() << "1.1.1+5013" << QStringList() << true;
        // The settings are fine, so no problem is listed, but "1.1" still turns error reporting
        // off. Reporting needs both clean settings and a version text of the full form.
        QTest::newRow("bad version text") << goodSettings() << "1.1" << QStringList() << false;
        BuildSettings badKey = goodSettings();
        // One bad setting is enough to switch reporting off, even with a good version text.
        badKey.supabasePublishableKey = "a b";
        QTest::newRow("bad key") << badKey << "1.1.1+5013" << QStringList{"SUPABASE_PUBLISHABLE_KEY"}
                                 << false;
        QTest::newRow("unconfigured") << BuildSettings{} << "1.1.1+5013"
                                      << QStringList{"SUPABASE_URL", "SUPABASE_PUBLISHABLE_KEY",
                                                     "WEBSITE_URL", "VORLIND_CUSTOMER_TERMS_VERSION"}
                                      << false;
    }
    void decide()
    {
        QFETCH(BuildSettings, settings);
        QFETCH(QString, version);
        QFETCH(QStringList, problems);
        QFETCH(bool, reportErrors);
        const StartupPlan plan = StartupPlan::decide(settings, version);
        QCOMPARE(plan.problems(), problems);
        QCOMPARE(plan.reportErrors(), reportErrors);
#ifdef Q_OS_WIN
        // The platform name is compared on Windows and Linux; a build for another system skips
        // this check.
        QCOMPARE(plan.platform(), QStringLiteral("windows"));
#elif defined(Q_OS_LINUX)
        QCOMPARE(plan.platform(), QStringLiteral("linux"));
#endif
    }
};

// The checks need no widgets, so the test runs on a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestStartupBuildCheck)
#include "tst_startup_build_check.moc"

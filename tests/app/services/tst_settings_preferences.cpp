#include "services/preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

} // namespace

class TestSettingsPreferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The rights must not depend on the umask of whoever starts the program.
        ::umask(022);
    }

    // The file holds passages of letters and the profile photo: only its owner reads it, whether
    // it is new, left by an earlier version with wider rights, or written again.
    void onlyTheOwnerReadsTheFile_data()
    {
        QTest::addColumn<bool>("existsBefore");
        QTest::newRow("new file in a new folder") << false;
        QTest::newRow("file left readable by all") << true;
    }

    void onlyTheOwnerReadsTheFile()
    {
        QFETCH(bool, existsBefore);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config/Vorlind.ini"));
        if (existsBefore) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[General]\nlanguage=de\n");
            old.close();
            QVERIFY(QFile::setPermissions(path, ownerOnly | QFile::ReadGroup | QFile::ReadOther));
        }
        {
            SettingsPreferences preferences(path);
            QCOMPARE(QFile::permissions(path), ownerOnly);
            if (existsBefore)
                QCOMPARE(preferences.string(QStringLiteral("language")), QStringLiteral("de"));
            QVERIFY(preferences.setValue(QStringLiteral("quote"), QStringLiteral("Ihre Steuerschuld beträgt")));
            QCOMPARE(QFile::permissions(path), ownerOnly);
            QVERIFY(preferences.setValue(QStringLiteral("photo"), QByteArray(2048, 'x')));
            QVERIFY(preferences.remove(QStringLiteral("quote")));
            QCOMPARE(QFile::permissions(path), ownerOnly);
        }
        SettingsPreferences again(path);
        QCOMPARE(again.value(QStringLiteral("photo")).value_or(QVariant()).toByteArray(), QByteArray(2048, 'x'));
        QVERIFY(!again.value(QStringLiteral("quote")));
        QCOMPARE(QFile::permissions(path), ownerOnly);
    }
};

QTEST_GUILESS_MAIN(TestSettingsPreferences)
#include "tst_settings_preferences.moc"

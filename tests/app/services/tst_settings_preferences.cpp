#include "services/preferences.h"
#include "services/private_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                         | QFile::WriteUser;
constexpr QFile::Permissions ownerOnlyFolder = ownerOnly | QFile::ExeOwner | QFile::ExeUser;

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
        QTest::addColumn<int>("earlierRights"); // besides the owner's, of a file left before
        QTest::newRow("new file in a new folder") << false << 0;
        QTest::newRow("file left readable by all")
            << true << int(QFile::ReadGroup | QFile::ReadOther);
        QTest::newRow("file left readable by its group") << true << int(QFile::ReadGroup);
        QTest::newRow("file left writable by its group") << true << int(QFile::ReadGroup | QFile::WriteGroup);
        QTest::newRow("file left readable by others only") << true << int(QFile::ReadOther);
    }

    void onlyTheOwnerReadsTheFile()
    {
        QFETCH(bool, existsBefore);
        QFETCH(int, earlierRights);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("config/Vorlind.ini"));
        if (existsBefore) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[General]\nlanguage=de\n");
            old.close();
            QVERIFY(QFile::setPermissions(path, ownerOnly | QFile::Permissions(earlierRights)));
            QCOMPARE(QFile::permissions(path), ownerOnly | QFile::Permissions(earlierRights));
        }
        {
            SettingsPreferences preferences(path);
            QCOMPARE(QFile::permissions(path), ownerOnly);
            if (!existsBefore)
                QCOMPARE(QFile::permissions(dir.filePath(QStringLiteral("config"))), ownerOnlyFolder);
            if (existsBefore)
                QCOMPARE(preferences.string(QStringLiteral("language")), QStringLiteral("de"));
            QVERIFY(
                preferences.setValue(QStringLiteral("quote"), QStringLiteral("Ihre Steuerschuld beträgt")));
            QCOMPARE(QFile::permissions(path), ownerOnly);
            QVERIFY(preferences.setValue(QStringLiteral("photo"), QByteArray(2048, 'x')));
            QVERIFY(preferences.remove(QStringLiteral("quote")));
            QCOMPARE(QFile::permissions(path), ownerOnly);
        }
        SettingsPreferences again(path);
        QCOMPARE(again.value(QStringLiteral("photo")).value_or(QVariant()).toByteArray(),
                 QByteArray(2048, 'x'));
        QVERIFY(!again.value(QStringLiteral("quote")));
        QCOMPARE(QFile::permissions(path), ownerOnly);
    }

    // Earlier versions named no organisation: the first start under the name takes their
    // settings over, once, and never over settings the new place already has.
    void theFirstStartTakesOverTheUnnamedStore_data()
    {
        QTest::addColumn<bool>("newPlaceFilled");
        QTest::newRow("new place empty") << false;
        QTest::newRow("new place already written") << true;
    }

    void theFirstStartTakesOverTheUnnamedStore()
    {
        QFETCH(bool, newPlaceFilled);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QCoreApplication::setApplicationName(QStringLiteral("Vorlind"));
        QCoreApplication::setOrganizationName(QString());
        QString earlierFile;
        {
            QSettings earlier; // where an earlier version wrote
            earlier.setValue(QStringLiteral("language"), QStringLiteral("ar"));
            earlier.setValue(QStringLiteral("drafts/count"), 2);
            earlier.sync();
            earlierFile = earlier.fileName();
        }
        QVERIFY(earlierFile.contains(QLatin1String(unnamedOrganization)));
        QVERIFY(QFile::exists(earlierFile));
        QCoreApplication::setOrganizationName(QStringLiteral("Vorlind"));
        if (newPlaceFilled) {
            QSettings current;
            current.setValue(QStringLiteral("language"), QStringLiteral("de"));
        }
        {
            SettingsPreferences preferences;
            QCOMPARE(preferences.string(QStringLiteral("language")),
                     newPlaceFilled ? QStringLiteral("de") : QStringLiteral("ar"));
            QCOMPARE(preferences.value(QStringLiteral("drafts/count")).has_value(), !newPlaceFilled);
            if (!newPlaceFilled)
                QCOMPARE(preferences.value(QStringLiteral("drafts/count"))->toInt(), 2);
            QCOMPARE(QFile::permissions(QSettings().fileName()), ownerOnly);
        }
        QCOMPARE(QFile::exists(earlierFile), newPlaceFilled);
        // A second start finds nothing left to take over and keeps what it has.
        SettingsPreferences again;
        QCOMPARE(again.string(QStringLiteral("language")),
                 newPlaceFilled ? QStringLiteral("de") : QStringLiteral("ar"));
        QCoreApplication::setOrganizationName(QString());
    }

    // The program's folders for settings (~/.config/Vorlind) and data (~/.local/share/Vorlind/
    // Vorlind) are the owner's alone, like the files in them: made so, or narrowed when an
    // earlier version left them readable by all.
    void theProgramsFoldersAreTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("existsBefore");
        QTest::addColumn<int>("earlierRights"); // besides the owner's; 0: as the umask made them
        QTest::newRow("first start") << false << 0;
        QTest::newRow("left readable by all") << true << 0;
        QTest::newRow("left open to their group")
            << true << int(QFile::ReadGroup | QFile::ExeGroup);
    }

    void theProgramsFoldersAreTheOwnersAlone()
    {
        QFETCH(bool, existsBefore);
        QFETCH(int, earlierRights);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString data = dir.filePath(QStringLiteral("share/Vorlind"));
        QVERIFY(QDir().mkpath(config));
        if (existsBefore) {
            QVERIFY(QDir().mkpath(config + QStringLiteral("/Vorlind")));
            QVERIFY(QDir().mkpath(data + QStringLiteral("/Vorlind")));
            if (earlierRights)
                for (const QString &folder : {config + QStringLiteral("/Vorlind"), data, data + QStringLiteral("/Vorlind")})
                    QVERIFY(QFile::setPermissions(folder, ownerOnlyFolder | QFile::Permissions(earlierRights)));
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QCoreApplication::setApplicationName(QStringLiteral("Vorlind"));
        QCoreApplication::setOrganizationName(QStringLiteral("Vorlind"));
        {
            SettingsPreferences preferences;
            QVERIFY(preferences.setValue(QStringLiteral("language"), QStringLiteral("de")));
        }
        QCoreApplication::setOrganizationName(QString());
        QCOMPARE(QFileInfo(QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vorlind"),
                                     QStringLiteral("Vorlind"))
                               .fileName())
                     .absolutePath(),
                 config + QStringLiteral("/Vorlind"));
        QCOMPARE(QFile::permissions(config + QStringLiteral("/Vorlind")), ownerOnlyFolder);
        // As the start makes the data folder: the organisation's folder, then the program's.
        QVERIFY(makePrivateFolder(data, true));
        QVERIFY(makePrivateFolder(data + QStringLiteral("/Vorlind"), true));
        QCOMPARE(QFile::permissions(data), ownerOnlyFolder);
        QCOMPARE(QFile::permissions(data + QStringLiteral("/Vorlind")), ownerOnlyFolder);
        // A folder given from outside gets no narrowing, only what is made anew.
        const QString given = dir.filePath(QStringLiteral("given"));
        QVERIFY(QDir().mkpath(given));
        QVERIFY(makePrivateFolder(given + QStringLiteral("/inner"), false));
        QVERIFY(QFile::permissions(given) & QFile::ReadOther);
        QCOMPARE(QFile::permissions(given + QStringLiteral("/inner")), ownerOnlyFolder);
    }

    // The data folder moves from the place without the organisation, which on Linux holds the
    // new one inside it.
    void theDataFolderMovesIntoTheNamedPlace()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString earlier = dir.filePath(QStringLiteral("Vorlind"));
        const QString current = dir.filePath(QStringLiteral("Vorlind/Vorlind"));
        QVERIFY(QDir().mkpath(earlier + QStringLiteral("/drafts")));
        QFile draft(earlier + QStringLiteral("/drafts/0123.draft"));
        QVERIFY(draft.open(QIODevice::WriteOnly));
        draft.write("sealed");
        draft.close();
        QVERIFY(moveDataFolder(earlier, current));
        QVERIFY(QFile::exists(current + QStringLiteral("/drafts/0123.draft")));
        QVERIFY(!QFile::exists(earlier + QStringLiteral("/drafts")));
        // Once the new folder holds something, nothing moves again.
        QVERIFY(QDir().mkpath(earlier + QStringLiteral("/drafts")));
        QVERIFY(!moveDataFolder(earlier, current));
        QVERIFY(
            !moveDataFolder(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("other"))));
    }
};

QTEST_GUILESS_MAIN(TestSettingsPreferences)
#include "tst_settings_preferences.moc"

// Every gallery state, rendered with the look guard on, shows only the program's own icons and
// the theme's choice controls; and a state looks the same whichever states a run renders first.
#include "support/built_paths.h"
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestGalleryLook : public QObject
{
    Q_OBJECT

private slots:
    void everyStateShowsOnlyOwnIconsAndThemedControls_data();
    void everyStateShowsOnlyOwnIconsAndThemedControls();
    void aStateLooksTheSameAfterAnother_data();
    void aStateLooksTheSameAfterAnother();
    void aRunLeavesNoFolderBehind_data();
    void aRunLeavesNoFolderBehind();
};

namespace {

QProcess *startGallery(const QStringList &arguments, QObject *parent, const QString &temporary = {})
{
    auto *gallery = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!temporary.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), temporary);
    environment.insert(QStringLiteral("VORLIND_LOOK_GUARD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Under the address sanitizer the gallery's memory is checked, not what it leaves at exit: it
    // shows screens in the middle of a wait (a call its fakes never answer) and keeps its samples
    // to the end of the run, so that work is still waiting when it ends.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer.isEmpty() ? QStringLiteral("detect_leaks=0")
                                           : sanitizer + QStringLiteral(":detect_leaks=0"));
    gallery->setProcessEnvironment(environment);
    gallery->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gallery->start(builtPath(Built::gallery), arguments);
    return gallery;
}

// The gallery's standard output once it ended well; empty if it failed or ran too long.
QByteArray finish(QProcess *gallery)
{
    // Each program renders a sixth of the states: well within this on a loaded 2-core machine,
    // and within the test's time limit.
    if (!gallery->waitForFinished(240'000)) {
        gallery->kill();
        gallery->waitForFinished();
        return {};
    }
    if (gallery->exitStatus() != QProcess::NormalExit || gallery->exitCode() != 0)
        return {};
    return gallery->readAllStandardOutput();
}

} // namespace

void TestGalleryLook::everyStateShowsOnlyOwnIconsAndThemedControls_data()
{
    QTest::addColumn<QString>("language");
    // Right to left as well: mirrored screens build some of their icons on their own path.
    QTest::newRow("de") << QStringLiteral("de");
    QTest::newRow("ar") << QStringLiteral("ar");
}

void TestGalleryLook::everyStateShowsOnlyOwnIconsAndThemedControls()
{
    QFETCH(QString, language);
    QStringList states;
    for (const QByteArray &line : finish(startGallery({QStringLiteral("--list")}, this)).split('\n')) {
        if (!line.isEmpty())
            states.append(QString::fromUtf8(line.left(line.indexOf('\t'))));
    }
    QVERIFY(states.size() > 50);

    // The states in a few programs side by side: each mostly waits for its screens to settle.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    constexpr int programs = 6;
    QList<QProcess *> running;
    for (int i = 0; i < programs; ++i) {
        QStringList arguments{QStringLiteral("--lang"), language,
                              QStringLiteral("--size"), QStringLiteral("800x900"),
                              QStringLiteral("--out"),  out.path()};
        for (qsizetype at = i; at < states.size(); at += programs)
            arguments.append(states.at(at));
        running.append(startGallery(arguments, this));
    }
    // Each finding belongs to the state whose file follows it.
    QMap<QString, QStringList> findings;
    QStringList pending;
    qsizetype rendered = 0;
    for (QProcess *gallery : running) {
        for (const QByteArray &line : finish(gallery).split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(QLatin1String("look: "))) {
                pending.append(text.mid(6));
            } else if (text.endsWith(QLatin1String(".png"))) {
                ++rendered;
                if (!pending.isEmpty())
                    findings.insert(QFileInfo(text).completeBaseName(), std::exchange(pending, {}));
            }
        }
        delete gallery;
    }
    QCOMPARE(rendered, states.size());
    QStringList message;
    for (auto it = findings.cbegin(); it != findings.cend(); ++it)
        message.append(it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral("; ")));
    QVERIFY2(findings.isEmpty() && pending.isEmpty(),
             qPrintable(message.join(u'\n') + pending.join(QStringLiteral("; "))));
}

void TestGalleryLook::aStateLooksTheSameAfterAnother_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("state");
    // Typing into the sign-in must not make the sheet's first button look keyboard-focused.
    QTest::newRow("sheet after typing") << QStringLiteral("auth-code-error") << QStringLiteral("demo-sheet");
    QTest::newRow("dialog after a sheet") << QStringLiteral("language-sheet") << QStringLiteral("kit-notice");
}

// A state's picture does not depend on what the same run rendered before it.
void TestGalleryLook::aStateLooksTheSameAfterAnother()
{
    QFETCH(QString, before);
    QFETCH(QString, state);
    QTemporaryDir alone;
    QTemporaryDir after;
    QVERIFY(alone.isValid() && after.isValid());
    const QStringList common{QStringLiteral("--lang"), QStringLiteral("de"), QStringLiteral("--size"),
                             QStringLiteral("800x600"), QStringLiteral("--out")};
    QVERIFY(!finish(startGallery(common + QStringList{alone.path(), state}, this)).isEmpty());
    QVERIFY(!finish(startGallery(common + QStringList{after.path(), before, state}, this)).isEmpty());
    const QString file = state + QStringLiteral(".de.png");
    const QImage first(alone.filePath(file));
    const QImage second(after.filePath(file));
    QVERIFY(!first.isNull());
    QVERIFY(first == second);
}

void TestGalleryLook::aRunLeavesNoFolderBehind_data()
{
    QTest::addColumn<QStringList>("states");
    // The account screens have sample controllers of their own kind.
    QTest::newRow("account screens") << QStringList{QStringLiteral("account-information"),
                                                    QStringLiteral("account-delete-password")};
    QTest::newRow("main screen and a document")
        << QStringList{QStringLiteral("workspace-deadlines-tab"), QStringLiteral("document-loading")};
}

// Each state's sample controller ends with its state, and its folder of drafts goes with it.
void TestGalleryLook::aRunLeavesNoFolderBehind()
{
    QFETCH(QStringList, states);
    QTemporaryDir temporary;
    QTemporaryDir out;
    QVERIFY(temporary.isValid() && out.isValid());
    const QStringList arguments =
        QStringList{QStringLiteral("--lang"), QStringLiteral("de"), QStringLiteral("--out"), out.path()}
        + states;
    QVERIFY(!finish(startGallery(arguments, this, temporary.path())).isEmpty());
    for (const QString &state : states)
        QVERIFY2(QFileInfo::exists(out.filePath(state + QStringLiteral(".de.png"))), qPrintable(state));
    // Qt's runtime folder may be made there when the session has none.
    const QStringList left = QDir(temporary.path())
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                 .filter(QRegularExpression(QStringLiteral("^(?!runtime-)")));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TestGalleryLook)
#include "tst_gallery_look.moc"

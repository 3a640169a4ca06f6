// What the main screen tells assistive technology by itself, through the kit's one alert: the
// empty search result, the incomplete search, the upload and load lines of the header, the
// reading and unreadable cards, a saved deadline on the filed card and the empty deadlines tab.
#include "app/ui/workspace/screen_fixture.h"
#include "support/announcements.h"
#include "support/test_data.h"
#include "ui/workspace/document_list_header.h"
#include "ui/workspace/workspace_intake.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

CapturedFile plainLetter()
{
    QFile file(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return CapturedFile(bytes, QStringLiteral("Rechnung.pdf"), QStringLiteral("application/pdf"));
}

// Runs the polling on until the widget named id is shown.
bool pollUntilShown(ScreenFixture &f, const QString &id)
{
    for (int i = 0; i < 60; ++i) {
        if (QWidget *w = f.find(id); w && w->isVisible())
            return true;
        f.app.clock.advance(std::chrono::milliseconds(500));
        QTest::qWait(20);
    }
    return false;
}

} // namespace

class TestWorkspaceAnnouncements : public QObject
{
    Q_OBJECT
public:
    explicit TestWorkspaceAnnouncements(QString lang) : language(std::move(lang)) {}

private slots:
    // Nothing found: the title is told once; a page the server could not search whole: the hint,
    // as one region named by its text.
    void searchOutcomesAreTold()
    {
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Winter charge"));
        Alerts alerts;
        auto *field = f.find<QLineEdit>(QStringLiteral("document-search"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("zzz"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("no-results-title")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("no-results-title"))->text(), f.texts().noResultsTitle());
        QTest::qWait(30);
        QCOMPARE(alerts.told().count(QStringLiteral("no-results-title")), 1);

        f.app.backend->incompleteSearch = true;
        field->clear();
        QTest::keyClicks(field, QStringLiteral("Winter"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("search-incomplete-hint")));
        QCOMPARE(f.find(QStringLiteral("search-incomplete-hint"))->accessibleName(),
                 f.texts().searchIncompleteHint());
    }

    // An empty library that cannot be loaded tells its title; an upload under way its line.
    void headerLinesAreTold()
    {
        ScreenFixture f(language);
        Alerts alerts;
        f.app.backend->next(QStringLiteral("listDocuments")).fail(QStringLiteral("connection_error"), 0);
        QTest::keyClick(&f.window, Qt::Key_F5);
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("load-failed-title")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("load-failed-title"))->text(), f.texts().loadFailedTitle());

        FakeGate gate;
        f.app.backend->next(QStringLiteral("uploadDocument")).waitFor(gate);
        const CapturedFile file = plainLetter();
        QList<WorkspaceIntake::Source> sources{
            {file.name(), [file]() -> QCoro::Task<CapturedFile> { co_return file; }, std::nullopt}};
        QCoro::Task<void> batch = f.screen->intake().importAll(sources);
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("header-uploading")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("header-uploading"))->text(), f.texts().uploading());
        gate.open();
        stand_in::await(std::move(batch));
    }

    // The card of an upload being read, then of one the server could not read.
    void readingCardsAreTold()
    {
        ScreenFixture f(language);
        Alerts alerts;
        const std::optional<OvraDocument> up = stand_in::await(f.app.controller->uploads().import(plainLetter()));
        QVERIFY(up);
        QVERIFY(pollUntilShown(f, QStringLiteral("reading-card")));
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("reading-card-title")));
        f.app.backend->failDocument(up->id);
        QVERIFY(pollUntilShown(f, QStringLiteral("unreadable-card-title")));
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("unreadable-card-title")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("unreadable-card-title"))->text(), f.texts().unreadableTitle());
    }

    // A deadline saved from the filed card: its result sentence is told.
    void savedDeadlineIsTold()
    {
        ScreenFixture f(language);
        const std::optional<OvraDocument> up = stand_in::await(f.app.controller->uploads().import(plainLetter()));
        QVERIFY(up);
        f.app.backend->row(up->id)->document.text = QStringLiteral("Bitte zahlen Sie den Betrag bis zum 14.12.2026.");
        f.app.backend->fileDocument(up->id, QStringLiteral("finance"), QStringLiteral("Rechnung Stadtwerke"));
        QVERIFY(pollUntilShown(f, QStringLiteral("suggestion-1-remember")));
        Alerts alerts;
        QTest::mouseClick(f.find(QStringLiteral("suggestion-1-remember")), Qt::LeftButton);
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("filed-card-result-text")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("filed-card-result-text"))->text(), f.texts().rememberedWeb());
    }

    // The deadlines tab with nothing saved tells its title through the same alert.
    void emptyDeadlinesAreTold()
    {
        ScreenFixture f(language);
        Alerts alerts;
        f.screen->setTab(2);
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("deadlines-empty-title")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("deadlines-empty-title"))->text(), f.texts().deadlinesEmptyTitle());
    }

private:
    QString language;
};

int main(int argc, char **argv)
{
    return runInLanguages(argc, argv,
                          [](const QString &language) { return new TestWorkspaceAnnouncements(language); });
}

#include "tst_workspace_announcements.moc"

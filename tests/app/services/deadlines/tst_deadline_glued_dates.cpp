// The finder over generated letters whose dates are glued to the word before them, as text
// recognition delivers scans that lost their spaces. Each row's expected figures were taken from
// the finder before its per-date work was made linear: the answers must stay exactly the same.
#include "services/deadlines/deadline_suggestions.h"
#include "services/deadlines/deadline_triggers.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtTest/QTest>

#include <random>

namespace {

// One generated text: sentences of glued and spaced dates behind trigger words, with the
// clauses, clock times, negations and validity words that the finder's rules look at.
QString generatedLetter(unsigned seed, int pieces, bool glued)
{
    // The C++ standard fixes the sequence this engine yields for a seed, so a row can name its
    // letter by the seed alone and still expect a fixed digest.
    std::minstd_rand random(seed);
    // Each pick takes one number and reduces it by the list's length. Adding an entry to a list,
    // or adding, dropping or moving a draw, changes the choices that follow, and with them the
    // digests expected below.
    const auto pick = [&random](const QStringList &list) { return list.at(int(random() % list.size())); };
    static const QStringList openers{QStringLiteral("Bitte zahlen Sie"), QStringLiteral("Die Frist läuft"),
                                     QStringLiteral("Der Termin wurde verschoben"),
                                     QStringLiteral("Ihr Ausweis ist gültig"),
                                     QStringLiteral("Wir erwarten Sie")};
    static const QStringList words{QStringLiteral("bis"),
                                   QStringLiteral("bis zum"),
                                   QStringLiteral("am"),
                                   QStringLiteral("Termin am"),
                                   QStringLiteral("spätestens"),
                                   QStringLiteral("fällig am"),
                                   QStringLiteral("vom"),
                                   QStringLiteral("ab"),
                                   QStringLiteral("Frist:"),
                                   QStringLiteral("auf"),
                                   QStringLiteral("findet am"),
                                   QStringLiteral("zahlbar bis"),
                                   QStringLiteral("erscheinen Sie am")};
    // Words that take the dates after them out, now and then.
    static const QStringList blockers{QStringLiteral("gültig bis"), QStringLiteral("entfällt"),
                                      QStringLiteral("geb."), QStringLiteral("Zinsen bis"),
                                      QStringLiteral("Fassung vom")};
    // Three empty entries out of nine leave about a third of the dates without a tail. "um 15 Uhr
    // fällig" has no leading space, so it sticks to the end of its date even in the spaced
    // letters, and the last entry puts a second, fixed date behind the generated one.
    static const QStringList tails{QString(),
                                   QString(),
                                   QString(),
                                   QStringLiteral(" um 15 Uhr"),
                                   QStringLiteral("um 15 Uhr fällig"),
                                   QStringLiteral(" fällig"),
                                   QStringLiteral(" statt"),
                                   QStringLiteral(" geltenden"),
                                   QStringLiteral(" bis 17.04.2025")};
    static const QStringList joins{QStringLiteral(" und "), QStringLiteral(" oder "), QStringLiteral(", "),
                                   QStringLiteral(" "), QStringLiteral("; dann ")};
    static const QStringList months{QStringLiteral("Januar"), QStringLiteral("März"), QStringLiteral("April"),
                                    QStringLiteral("Mai")};
    // Adding 0 to 119 days gives dates from 1 February to 31 May 2025, so they fall on both sides
    // of the fixed "now" of 10 March used in fingerprint.
    const QDate base(2025, 2, 1);
    QString text = QStringLiteral("Neustadt, den 01.03.2025\n\n") + pick(openers);
    for (int i = 0; i < pieces; ++i) {
        const QDate day = base.addDays(int(random() % 120));
        QString date;
        // The three numbered cases come up about once in five each. The default takes the values 3
        // and 4, so the form with full day, month and year makes up about two fifths.
        switch (random() % 5) {
        case 0:
            date = day.toString(QStringLiteral("d.M.yy"));
            break;
        case 1:
            // The month name is drawn independently of the day's own month, so the letter can also
            // hold a day that does not exist: a draw of 31 March with "April" picked gives "31.
            // April 2025".
            date = QStringLiteral("%1. %2 %3").arg(day.day()).arg(pick(months)).arg(day.year());
            break;
        case 2:
            date = day.toString(Qt::ISODate);
            break;
        default:
            date = day.toString(QStringLiteral("dd.MM.yyyy"));
            break;
        }
        // In a spaced letter the left side is false and no number is drawn. The spaced and glued
        // rows that share seed 1 therefore drift apart after this point and are different letters,
        // not one letter with and without spaces. In a glued letter about one date in four keeps
        // its space.
        const bool thisGlued = glued && random() % 4 != 0;
        text += pick(joins) + (random() % 8 == 0 ? pick(blockers) : pick(words))
                + (thisGlued ? QString() : QStringLiteral(" ")) + date + pick(tails);
        // This adds a period of 7 to 27 days beside the calendar dates, so the finder also meets
        // durations.
        if (random() % 9 == 0)
            text += QStringLiteral(", innerhalb von %1 Tagen").arg(7 + random() % 21);
        if (random() % 8 == 0)
            text += QStringLiteral(". ") + pick(openers);
    }
    return text + u'.';
}

QString candidateText(const DeadlineCandidate &c)
{
    // A candidate without a date is read for its duration unchecked, so one of the two must be
    // set. The unit goes in as its enum number, which means that reordering the units would change
    // the digests too.
    const QString when = c.date ? c.date->toString(Qt::ISODate)
                                : QStringLiteral("%1/%2").arg(c.duration->amount).arg(int(c.duration->unit));
    // Quote and evidence are filled in by the last call, both in one pass, so a percent sign
    // followed by a digit inside them is not taken for another placeholder.
    return QStringLiteral("%1 %2 p%3 @%4 [%5] [%6]")
        .arg(when, deadlineKindKey(c.kind), c.page ? QString::number(*c.page) : QStringLiteral("-"))
        .arg(c.offset)
        .arg(c.quote, c.evidence);
}

// The count and a digest of every candidate and suggestion, in order.
QString fingerprint(const QString &text)
{
    // A fixed moment keeps the answers independent of the day the test runs.
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QList<DeadlineCandidate> all = collectCandidates(text, 1, now);
    // The line break ends each entry, and entries are hashed as they come, so the same candidates
    // in another order give another digest.
    for (const DeadlineCandidate &c : all)
        hash.addData(candidateText(c).toUtf8() + '\n');
    const QList<DeadlineCandidate> unique = uniqueCandidates(text, 1, now);
    for (const DeadlineCandidate &c : unique)
        hash.addData(candidateText(c).toUtf8() + '\n');
    for (const DeadlineSuggestion &s : suggestDeadlines(text, 1, now))
        hash.addData(s.toString().toUtf8() + '\n');
    // The counts stand in front in clear text because a digest only tells that something differs.
    // Sixteen hex digits are the first 8 bytes of the hash.
    return QStringLiteral("%1/%2 %3")
        .arg(all.size())
        .arg(unique.size())
        .arg(QString::fromLatin1(hash.result().toHex().left(16)));
}

} // namespace

class TestDeadlineGluedDates : public QObject
{
    Q_OBJECT

private slots:
    void sameAnswersAsBefore_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<bool>("glued");
        QTest::addColumn<QString>("expected");
        // seed, pieces, glued: candidates/unique candidates and the digest of all answers
        QTest::newRow("spaced, 40") << 1u << 40 << false << QStringLiteral("21/21 98f866ab91335061");
        QTest::newRow("glued, 40") << 1u << 40 << true << QStringLiteral("15/14 a1ad0d55247d32aa");
        QTest::newRow("glued, 200") << 2u << 200 << true << QStringLiteral("57/46 13d5fbf70316fad9");
        QTest::newRow("glued, 200, other words")
            << 3u << 200 << true << QStringLiteral("76/65 afcce6ed402fdc4e");
        QTest::newRow("spaced, 600") << 4u << 600 << false << QStringLiteral("221/153 815379f42631912d");
        QTest::newRow("glued, 600") << 5u << 600 << true << QStringLiteral("229/139 8b19201e674705ce");
        // 2000 dates drawn from 120 days must repeat often, which makes this the row with the
        // widest gap between all candidates and the unique ones: 673 against 258.
        QTest::newRow("glued, 2000") << 6u << 2000 << true << QStringLiteral("673/258 5f1662676dd83f72");
    }

    void sameAnswersAsBefore()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, pieces);
        QFETCH(bool, glued);
        QFETCH(QString, expected);
        const QString text = generatedLetter(seed, pieces, glued);
        const QString found = fingerprint(text);
        // One string comparison covers the counts, the contents and the order of the three lists.
        QCOMPARE(found, expected);
    }
};

QTEST_MAIN(TestDeadlineGluedDates)
#include "tst_deadline_glued_dates.moc"

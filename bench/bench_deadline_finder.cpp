// Cost of the deadline finder on letters of 1, 20 and 200 pages, beside one scan of the date
// pattern alone over the same text. The finder may cost at most 20 such scans, and 200 pages at
// most 12 times 20 pages; a sentence of glued dates ten times as long at most 12 times as much.
#include "services/deadlines/deadline_suggestions.h"
#include "services/deadlines/deadline_triggers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One scanned page of about 3,000 characters: letterhead, running text with line breaks and
// hyphenation, dates with and without triggers, a list, a closing line.
QString page(int n)
{
    const QDate base(2025, 3, 1);
    // Spreads the dates of page n over 300 days from 1 March 2025, seven days further on each
    // page. Page 0 with k = 20 gives 21.03.2025; on page 40 the sum 280 + 20 wraps to 0 and gives
    // 01.03.2025 again. The text is therefore the same in every run.
    const auto day = [&](int k) {
        return base.addDays((n * 7 + k) % 300).toString(QStringLiteral("dd.MM.yyyy"));
    };
    QString p;
    p += QStringLiteral(
             "Jobcenter Neustadt · Postfach 12 34 · 12345 Neustadt\nFrau Erika Muster\nMusterstraße 5\n"
             "12345 Neustadt\n\nNeustadt, den 01.03.2025\n\nBG-Nummer 12345BG0012345, Seite %1\n\n")
             .arg(n + 1);
    p +=
        QStringLiteral(
            "Sehr geehrte Frau Muster,\n\nfür die weitere Bearbeitung Ihres Antrags auf Leistungen zur Siche-\n"
            "rung des Lebensunterhalts benötigen wir noch Unterlagen. Bitte reichen Sie die\n"
            "Kontoauszüge der letzten drei Monate bis zum %1 ein. Der Bewilligungszeitraum ist\n"
            "befristet bis %2. Ihr Schreiben vom %3 haben wir erhalten.\n\n")
            .arg(day(20), day(120), day(1));
    p +=
        QStringLiteral("- Lohnabrechnungen der letzten drei Monate\n- Mietvertrag und Nebenkostenabrechnung\n"
                       "- Nachweis über Kindergeld, z. B. Bescheid der Familienkasse\n\n");
    p +=
        QStringLiteral("Bitte erscheinen Sie am %1 um 9:30 Uhr in Zimmer 2.14 zu einem persönlichen Ge-\n"
                       "spräch. Sollten Sie den Termin nicht wahrnehmen können, teilen Sie uns dies bitte\n"
                       "bis zum %2 mit. Der Termin am %3 entfällt. Die Sprechzeiten sind Montag bis Freitag\n"
                       "von 8 bis 12 Uhr, am %4 von 9 bis 12 Uhr geöffnet.\n\n")
            .arg(day(30), day(25), day(10), day(40));
    p += QStringLiteral(
             "Der Betrag von 312,40 EUR ist am %1 fällig. Bitte überweisen Sie ihn unter An-\n"
             "gabe der Nummer auf das unten genannte Konto. Zinsen bis %2 werden berechnet.\n"
             "Gegen diesen Bescheid kann innerhalb eines Monats nach Bekanntgabe Widerspruch\n"
             "erhoben werden. Der Widerspruch ist schriftlich oder zur Niederschrift bei der\n"
             "im Briefkopf genannten Stelle einzulegen (§ 84 SGG in der Fassung vom 01.01.2024).\n\n")
             .arg(day(45), day(60));
    // The first call fills %1 to %4 together and leaves %5, which is then the lowest marker left
    // and so the one the second call fills.
    p += QStringLiteral("Wir weisen darauf hin, dass Leistungen ganz oder teilweise versagt werden können,\n"
                        "wenn Sie Ihren Mitwirkungspflichten nicht nachkommen (§§ 60, 66 SGB I). Die Frist\n"
                        "läuft bis zum %1. Das Angebot gilt bis zum %2. Vom %3 bis zum %4 ist das Büro\n"
                        "geschlossen. Die Versammlung findet am %5 im Rathaus statt.\n\n")
             .arg(day(50), day(55), day(70), day(75))
             .arg(day(80));
    p += QStringLiteral(
        "Mit freundlichen Grüßen\nIm Auftrag\nM. Beispiel\n\nDieses Schreiben wurde maschinell erstellt "
        "und ist ohne Unterschrift gültig. Tel. 01234 56789-0, Fax 01234 56789-99, "
        "Öffnungszeiten: Mo. bis Fr. 8:00 bis 12:00 Uhr, Do. zusätzlich 14:00 bis 18:00 Uhr.\n");
    // Raises a short page to at least 3,000 UTF-16 units in whole sentences, so the size of a
    // letter grows in step with its page count.
    while (p.size() < 3000)
        p += QStringLiteral(
            "Bitte beachten Sie die beigefügten Hinweise zum Datenschutz und zur Mitwirkung.\n");
    return p;
}

QString letter(int pages)
{
    // The form feed stands only between pages: a letter of 20 pages holds 19 of them, a letter of
    // one page none.
    QStringList parts;
    for (int i = 0; i < pages; ++i)
        parts << page(i);
    return parts.join(u'\f');
}

// One long sentence of `dates` deadlines, each date glued to the word before it (‹bis12.04.2025›),
// as text recognition delivers a scan whose spaces it lost.
QString gluedSentence(int dates)
{
    QString text = QStringLiteral("Bitte zahlen Sie");
    // Each round adds 18 characters. The dates start on 11.03.2025, the day after the reference
    // time in main, and repeat after 200 rounds, so a longer sentence brings more matches but no
    // new dates.
    for (int i = 0; i < dates; ++i)
        text += QStringLiteral(" und bis%1")
                    .arg(QDate(2025, 3, 11).addDays(i % 200).toString(QStringLiteral("dd.MM.yyyy")));
    return text + u'.';
}

// Sorts a copy, because callers still need their timings in run order for pairing. The list must
// not be empty; with an even count this is the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each piece of work timed `runs` times, in microseconds. The runs alternate between the pieces
// so that a busy machine slows them alike.
std::vector<std::vector<double>> timings(const std::vector<std::function<void()>> &work, int runs)
{
    // times[k][i] is run i of piece k. Equal i means the same round, which is what ratios() relies
    // on when it divides entry by entry.
    std::vector<std::vector<double>> times(work.size());
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < work.size(); ++k) {
            QElapsedTimer t;
            t.start();
            work[k]();
            times[k].push_back(t.nsecsElapsed() / 1000.0);
        }
    }
    return times;
}

// The ratios of paired runs: their median, and the lowest and highest as the spread.
struct Ratio
{
    double median, low, high;
};

// Divides run by run before taking the median, so a slow moment that hits both runs of a round
// largely cancels out. Runs {10, 30, 20} over {5, 10, 5} give 2, 3 and 4: median 3, spread 2 to 4.
// `a` must not be empty and `b` must be at least as long.
Ratio ratios(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size(); ++i)
        r.push_back(a[i] / b[i]);
    std::sort(r.begin(), r.end());
    return {median(r), r.front(), r.back()};
}

} // namespace

int main()
{
    // A fixed reference time keeps the finder's input the same whatever day the benchmark runs.
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0));
    // Gathers the verdict of every bound; a missed one does not stop the later measurements, it
    // only changes the last line and the exit code.
    bool ok = true;
    std::printf("median of several runs; the spread is the lowest and highest ratio of paired runs\n");
    std::printf("%-6s %10s %14s %14s %10s %16s\n", "pages", "chars", "finder [us]", "date scan [us]", "ratio",
                "spread");
    std::vector<double> finder20, finder200;
    for (int pages : {1, 20, 200}) {
        const QString text = letter(pages);
        // Both counts are odd, so the median is a run that really took place.
        const int runs = pages == 200 ? 15 : 41;
        int found = 0;
        int dates = 0;
        const auto times = timings({[&] { found = int(suggestDeadlines(text, pages, now).size()); },
                                    [&] {
                                        // Reset in each run, otherwise the printed count would be
                                        // the matches of all runs added up.
                                        dates = 0;
                                        auto it = datePattern().globalMatch(text);
                                        // The iterator has to be walked to its end, since matches
                                        // are searched for as it advances.
                                        while (it.hasNext()) {
                                            it.next();
                                            ++dates;
                                        }
                                    }},
                                   runs);
        const Ratio ratio = ratios(times[0], times[1]);
        ok = ok && ratio.median <= 20;
        std::printf("%-6d %10lld %14.0f %14.0f %10.2f %7.2f-%-8.2f (%d suggestions, %d date matches)\n",
                    pages, static_cast<long long>(text.size()), median(times[0]), median(times[1]),
                    ratio.median, ratio.low, ratio.high, found, dates);
        if (pages == 20)
            finder20 = times[0];
        if (pages == 200)
            finder200 = times[0];
    }
    // Keeps the first 15 of the 41 runs, one for each run of 200 pages. The two sizes were timed
    // in separate calls, so they are paired by position only.
    finder20.resize(finder200.size());
    const Ratio growth = ratios(finder200, finder20);
    // Ten times the pages should cost about ten times as much; quadratic work would come out near
    // 100 and miss the bound clearly.
    ok = ok && growth.median <= 12;
    std::printf("finder cost per date scan: at most 20 allowed\n");
    std::printf("200 pages / 20 pages: %.2f (spread %.2f-%.2f; at most 12 allowed)\n", growth.median,
                growth.low, growth.high);

    // Dates glued to the word before them, in one sentence of about 60,000 and 600,000 characters.
    const QString shortText = gluedSentence(3000);
    const QString longText = gluedSentence(30000);
    int shortFound = 0;
    int longFound = 0;
    // The page count is 1 because these texts hold no form feed. Five rounds alternate between the
    // short and the long sentence.
    const auto glued = timings({[&] { shortFound = int(suggestDeadlines(shortText, 1, now).size()); },
                                [&] { longFound = int(suggestDeadlines(longText, 1, now).size()); }},
                               5);
    // Long over short: the order of the arguments decides that growth reads as a number above 1.
    const Ratio gluedGrowth = ratios(glued[1], glued[0]);
    ok = ok && gluedGrowth.median <= 12;
    std::printf("glued dates, %lld chars: %.0f us; %lld chars: %.0f us (%d and %d suggestions)\n",
                static_cast<long long>(shortText.size()), median(glued[0]),
                static_cast<long long>(longText.size()), median(glued[1]), shortFound, longFound);
    std::printf("glued dates, 10 times the text: %.2f times the cost (spread %.2f-%.2f; at most 12 allowed)\n",
                gluedGrowth.median, gluedGrowth.low, gluedGrowth.high);
    std::printf("%s\n", ok ? "within bounds" : "OUT OF BOUNDS");
    return ok ? 0 : 1;
}

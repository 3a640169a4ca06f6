// Cost of the deadline finder on letters of 1, 20 and 200 pages, beside one scan of the date
// pattern alone over the same text. The finder may cost at most 20 such scans, and 200 pages at
// most 12 times 20 pages.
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
    const auto day = [&](int k) { return base.addDays((n * 7 + k) % 300).toString(QStringLiteral("dd.MM.yyyy")); };
    QString p;
    p += QStringLiteral("Jobcenter Neustadt · Postfach 12 34 · 12345 Neustadt\nFrau Erika Muster\nMusterstraße 5\n"
                        "12345 Neustadt\n\nNeustadt, den 01.03.2025\n\nBG-Nummer 12345BG0012345, Seite %1\n\n").arg(n + 1);
    p += QStringLiteral("Sehr geehrte Frau Muster,\n\nfür die weitere Bearbeitung Ihres Antrags auf Leistungen zur Siche-\n"
                        "rung des Lebensunterhalts benötigen wir noch Unterlagen. Bitte reichen Sie die\n"
                        "Kontoauszüge der letzten drei Monate bis zum %1 ein. Der Bewilligungszeitraum ist\n"
                        "befristet bis %2. Ihr Schreiben vom %3 haben wir erhalten.\n\n").arg(day(20), day(120), day(1));
    p += QStringLiteral("- Lohnabrechnungen der letzten drei Monate\n- Mietvertrag und Nebenkostenabrechnung\n"
                        "- Nachweis über Kindergeld, z. B. Bescheid der Familienkasse\n\n");
    p += QStringLiteral("Bitte erscheinen Sie am %1 um 9:30 Uhr in Zimmer 2.14 zu einem persönlichen Ge-\n"
                        "spräch. Sollten Sie den Termin nicht wahrnehmen können, teilen Sie uns dies bitte\n"
                        "bis zum %2 mit. Der Termin am %3 entfällt. Die Sprechzeiten sind Montag bis Freitag\n"
                        "von 8 bis 12 Uhr, am %4 von 9 bis 12 Uhr geöffnet.\n\n").arg(day(30), day(25), day(10), day(40));
    p += QStringLiteral("Der Betrag von 312,40 EUR ist am %1 fällig. Bitte überweisen Sie ihn unter An-\n"
                        "gabe der Nummer auf das unten genannte Konto. Zinsen bis %2 werden berechnet.\n"
                        "Gegen diesen Bescheid kann innerhalb eines Monats nach Bekanntgabe Widerspruch\n"
                        "erhoben werden. Der Widerspruch ist schriftlich oder zur Niederschrift bei der\n"
                        "im Briefkopf genannten Stelle einzulegen (§ 84 SGG in der Fassung vom 01.01.2024).\n\n")
             .arg(day(45), day(60));
    p += QStringLiteral("Wir weisen darauf hin, dass Leistungen ganz oder teilweise versagt werden können,\n"
                        "wenn Sie Ihren Mitwirkungspflichten nicht nachkommen (§§ 60, 66 SGB I). Die Frist\n"
                        "läuft bis zum %1. Das Angebot gilt bis zum %2. Vom %3 bis zum %4 ist das Büro\n"
                        "geschlossen. Die Versammlung findet am %5 im Rathaus statt.\n\n")
             .arg(day(50), day(55), day(70), day(75)).arg(day(80));
    p += QStringLiteral("Mit freundlichen Grüßen\nIm Auftrag\nM. Beispiel\n\nDieses Schreiben wurde maschinell erstellt "
                        "und ist ohne Unterschrift gültig. Tel. 01234 56789-0, Fax 01234 56789-99, "
                        "Öffnungszeiten: Mo. bis Fr. 8:00 bis 12:00 Uhr, Do. zusätzlich 14:00 bis 18:00 Uhr.\n");
    while (p.size() < 3000)
        p += QStringLiteral("Bitte beachten Sie die beigefügten Hinweise zum Datenschutz und zur Mitwirkung.\n");
    return p;
}

QString letter(int pages)
{
    QStringList parts;
    for (int i = 0; i < pages; ++i)
        parts << page(i);
    return parts.join(u'\f');
}

// The best of several runs of each piece of work, in microseconds. The runs alternate between
// the pieces so that a busy machine slows both alike.
std::vector<double> bestOf(const std::vector<std::function<void()>> &work, int runs)
{
    std::vector<double> best(work.size(), 1e18);
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < work.size(); ++k) {
            QElapsedTimer t;
            t.start();
            work[k]();
            best[k] = std::min(best[k], t.nsecsElapsed() / 1000.0);
        }
    }
    return best;
}

} // namespace

int main()
{
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 0));
    std::printf("%-6s %10s %14s %14s %10s\n", "pages", "chars", "finder [us]", "date scan [us]", "ratio");
    double finder20 = 0;
    double finder200 = 0;
    bool ok = true;
    for (int pages : {1, 20, 200}) {
        const QString text = letter(pages);
        const int runs = pages == 200 ? 15 : 60;
        int found = 0;
        int dates = 0;
        const std::vector<double> best = bestOf(
            {[&] { found = int(suggestDeadlines(text, pages, now).size()); },
             [&] {
                 dates = 0;
                 auto it = datePattern().globalMatch(text);
                 while (it.hasNext()) {
                     it.next();
                     ++dates;
                 }
             }},
            runs);
        const double finder = best[0];
        const double scan = best[1];
        const double ratio = finder / scan;
        ok = ok && ratio <= 20;
        std::printf("%-6d %10lld %14.0f %14.0f %10.2f   (%d suggestions, %d date matches)\n", pages,
                    static_cast<long long>(text.size()), finder, scan, ratio, found, dates);
        if (pages == 20)
            finder20 = finder;
        if (pages == 200)
            finder200 = finder;
    }
    const double growth = finder200 / finder20;
    ok = ok && growth <= 12;
    std::printf("finder cost per date scan: at most 20 allowed\n");
    std::printf("200 pages / 20 pages: %.2f (at most 12 allowed)\n", growth);
    std::printf("%s\n", ok ? "within bounds" : "OUT OF BOUNDS");
    return ok ? 0 : 1;
}

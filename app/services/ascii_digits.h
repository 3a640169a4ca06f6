#pragma once

#include <QStringView>

// Where a run of ASCII digits that starts at `at` ends: at least `least` and at most `most`
// digits, or -1 when there are fewer. The checks of fixed formats read with it rather than
// compile a regular expression at their first use, which the start pays for.
inline qsizetype asciiDigitRun(QStringView text, qsizetype at, qsizetype least, qsizetype most)
{
    qsizetype end = at;
    while (end < text.size() && end - at < most && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    return end - at >= least ? end : -1;
}

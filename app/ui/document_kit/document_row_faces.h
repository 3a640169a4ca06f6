#pragma once

#include <QFont>
#include <QFontMetrics>
#include <Qt>

#include <optional>

// The document rows' faces and line steps, made once: building fonts and metrics for every
// painted row would cost more than the painting. The model cuts the rows' lines with them, the
// delegate measures and paints with them.
struct DocumentRowFaces
{
    DocumentRowFaces();

    QFont title;
    QFont line;
    QFontMetrics titleMetrics;
    QFontMetrics lineMetrics;

    // Worked out the first time a row of that direction asks: right to left looks up the face of
    // Arabic script, which a left-to-right screen never needs.
    int titleStep(Qt::LayoutDirection direction) const { return steps(direction).title; }
    int lineStep(Qt::LayoutDirection direction) const { return steps(direction).line; }

private:
    struct Steps
    {
        int title = 0;
        int line = 0;
    };
    mutable std::optional<Steps> known[2]; // left to right, right to left

    const Steps &steps(Qt::LayoutDirection direction) const;
};

// The one set of faces of the program's rows.
const DocumentRowFaces &documentRowFaces();

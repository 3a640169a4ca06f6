/*
 * Holds one process-wide set of row fonts and measures, built on the first call and kept after it,
 * with line steps cached by layout direction.
 */
#include "ui/document_kit/document_row_faces.h"

#include "ui/kit/type_tokens.h"

// The metrics are built from the fonts, so the fonts must stay declared before them.
DocumentRowFaces::DocumentRowFaces()
    : title(OvraType::bodyLarge().font()), line(OvraType::bodyMedium().font()), titleMetrics(title),
      lineMetrics(line)
{
}

const DocumentRowFaces::Steps &DocumentRowFaces::steps(Qt::LayoutDirection direction) const
{
    std::optional<Steps> &slot = known[direction == Qt::RightToLeft ? 1 : 0];
    if (!slot)
        slot = Steps{scriptLineSpacing(title, direction), scriptLineSpacing(line, direction)};
    return *slot;
}

const DocumentRowFaces &documentRowFaces()
{
    static const DocumentRowFaces faces;
    return faces;
}

#pragma once

#include <optional>

class QVBoxLayout;

namespace kit {

// A column of at most maxWidth, centred in a row of its own that is added to outer: the column
// grows up to its widest and no further, so that its wrapped lines get their height. Answers the
// column's layout, without margins and with the given spacing (else the style's); its widget
// (parentWidget()) is a child of outer's widget.
QVBoxLayout *addCentredColumn(QVBoxLayout *outer, int maxWidth, std::optional<int> spacing = std::nullopt);

} // namespace kit

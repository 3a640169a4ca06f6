#pragma once

#include <QFrame>

// A white card with a thin border and rounded corners: the theme's "card" surface.
void styleCard(QFrame *frame);

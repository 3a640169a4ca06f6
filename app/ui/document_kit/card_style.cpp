/*
 * Lets a style sheet paint the frame's background and marks it as the "card" surface.
 */
#include "ui/document_kit/card_style.h"

#include "ui/kit/widgets.h"

void styleCard(QFrame *frame)
{
    frame->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(frame, "card");
}

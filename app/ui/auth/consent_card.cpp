/*
 * Gives Surface an empty widget and the card's inner margins.
 */
#include "ui/auth/consent_card.h"

#include "ui/kit/tokens.h"

ConsentCard::ConsentCard(QWidget *parent)
    : Surface(new QWidget, QMargins(OvraSpace::l, OvraSpace::m, OvraSpace::l, OvraSpace::m), parent)
{
}

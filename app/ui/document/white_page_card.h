#pragma once

#include <QString>

class QWidget;

// A white page on the screen's ground with a soft navy shadow: the placeholder's page and the
// sample document's sheet.
QWidget *whitePageCard(QWidget *parent, const QString &id);

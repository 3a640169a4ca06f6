#pragma once

#include <functional>

class QLabel;
class QWidget;

namespace kit {

// Tells assistive technology the widget's text now, as an alert.
void announce(QWidget *widget);
// Makes the label a live region: assistive technology is told its text as an alert when the
// label appears and whenever the text it shows changes while it is shown. With region, that widget
// (a row holding the label, named by the same text) is the one told.
void makeLiveRegion(QLabel *label, QWidget *region = nullptr);
bool isLiveRegion(const QLabel *label);

// Hears every announcement as well (tests, which have no assistive technology to ask); none
// stops it.
void setAnnouncementListener(std::function<void(QWidget *)> listener);

} // namespace kit

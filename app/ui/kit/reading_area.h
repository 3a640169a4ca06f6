#pragma once

class QScrollArea;

namespace kit {

// Makes a scrolling text a stop of its own for the keyboard: Tab reaches it (while it has more to
// show than fits), and Up, Down, Page Up, Page Down, Space, Shift+Space, Home and End scroll it,
// so a long text (a consent to read before agreeing) can be read without a mouse. The focused
// area wears the focus ring.
void readByKeyboard(QScrollArea *area);

} // namespace kit

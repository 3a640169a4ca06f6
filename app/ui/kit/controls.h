#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QString;
class QWidget;

// The themed choice controls. Each sets the dynamic property "ovraControl" that the theme's style
// sheet draws it by ("dropDown", "checkBox", "radio", "switch"); a control made otherwise is
// drawn by the platform and does not match the screens.
namespace kit {

inline constexpr const char *controlProperty = "ovraControl";

QComboBox *dropDown(QWidget *parent = nullptr);
QCheckBox *checkBox(const QString &text, QWidget *parent = nullptr);
QRadioButton *radioButton(const QString &text, QWidget *parent = nullptr);
// An on/off switch: a check box drawn as a track with a knob.
QCheckBox *switchButton(const QString &text, QWidget *parent = nullptr);

// Gives field the error state ("fieldState" = "error": a border in the danger colour) while
// message is shown with a text, so every screen that shows a field's problem marks the field.
// Text fields take the border from the theme; a TapArea that stands for a field draws it.
// A field can have several messages; it is in error while any of them shows.
void bindFieldError(QWidget *field, QLabel *message);
// Puts field in the error state or takes it out, for a field whose problem is told by a message
// it shares with others (the one notice under several check boxes). A check box in error draws
// its empty box in the danger colour.
void setFieldError(QWidget *field, bool error);

// A field for a text that is always written left to right (an e-mail address, a code): its text
// keeps that direction, but it starts at the edge where the screen's own texts start, also
// after a change of direction, so in Arabic it does not sit at the left under right-aligned
// labels.
void leftToRightField(QLineEdit *field);

} // namespace kit

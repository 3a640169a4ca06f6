#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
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
// A field can have several messages; it is in error while any of them shows.
void bindFieldError(QWidget *field, QLabel *message);

} // namespace kit

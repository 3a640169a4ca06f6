#pragma once

#include "ui/domain/deadline_icons.h"

#include <QColor>
#include <QString>

#include <optional>

class TapArea;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
struct OvraTextStyle;

// The column of a deadline sheet's content, headed by its title in the given style.
QVBoxLayout *deadlineSheetColumn(QWidget *content, const QString &titleId, const OvraTextStyle &style,
                                 QLabel *&title);
// A field of a deadline sheet tapped as one: an icon, a title over a subtitle, and with
// editIcon a pencil at the end.
TapArea *deadlineFieldRow(const QString &id, DeadlineIcon icon, QLabel *&title, QLabel *&subtitle,
                          bool editIcon, QWidget *parent);
// Shows a field's texts, named together for assistive technology.
void setDeadlineField(TapArea *row, QLabel *title, QLabel *subtitle, const QString &titleText,
                      const QString &subtitleText, bool enabled);
// The closing row of a deadline sheet: Close, then the main button, at the end.
void addDeadlineSheetButtons(QVBoxLayout *column, QPushButton *close, QPushButton *primary, int spacing);
// A small muted note on a light panel.
QWidget *deadlineNotePanel(const QString &text, QWidget *parent = nullptr);
// A label in the error colour that assistive technology announces when it changes.
QLabel *liveErrorLabel(QWidget *parent = nullptr);
// Sets the live label's text and announces it.
void setLiveText(QLabel *label, const std::optional<QString> &text);
// Whether the platform asks for animations to finish at once.
bool deadlineReducedMotion();
// A deadline icon as a fixed label of its size, silent for assistive technology.
QLabel *deadlineIconLabel(DeadlineIcon icon, const QColor &color, int size, QWidget *parent,
                          bool mirrored = false);

#pragma once

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The pieces the sign-in steps are built of.
namespace auth_ui {

class BusyButton;

// The brand mark at the start edge.
void addBrand(QVBoxLayout *column, QWidget *parent);

// The Back button and the step's label in one row ("auth-back", "auth-step").
QHBoxLayout *backRow(QToolButton *&back, QLabel *&step, QWidget *parent);

// The step's main button ("auth-submit").
BusyButton *mainButton(QWidget *parent);

} // namespace auth_ui

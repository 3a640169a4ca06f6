#pragma once

#include "ui/kit/localized_view.h"
#include "ui/workspace/add_button.h"
#include "ui/workspace/tab_target.h"

#include <QPointer>
#include <QWidget>

class OvraBrand;
class QHBoxLayout;
class QToolButton;

// The main screen's shell: the dark top band with the brand and the account button, the tabs
// (a side rail from 1000 px on, else a bottom bar), the floating add button and the body.
class HomeFrame : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    struct Inputs
    {
        int selectedTab = 0;
        bool deadlinesActive = false;
        int badgeCount = 0;
        bool canAdd = false; // false: the add button is disabled
        bool importing = false;
    };

    explicit HomeFrame(QWidget *parent = nullptr);

    void setBody(QWidget *body);
    QWidget *body() const { return bodyWidget; }
    void setInputs(const Inputs &inputs);
    // The account picture; none shows the person icon.
    void setAvatar(QWidget *avatar);
    // The on-screen keyboard is open: the add button hides.
    void setKeyboardOpen(bool open);
    bool sideRail() const { return wide; }

    AddButton *addButton() const { return add; }
    // Gives the add button the focus, now or, while a file goes in (the button off), once it
    // is on again; the frame holds the focus meanwhile.
    void focusAdd();
    QWidget *rail() const { return railWidget; }
    QWidget *bottomBar() const { return barWidget; }
    QToolButton *accountButton() const { return account; }
    void retranslate();

signals:
    // A tab was pressed: 0 documents, 2 deadlines.
    void tabSelected(int tab);
    void accountRequested();
    void addRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void retext() override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void relayout();
    void showPersonIcon();
    void placeAddButton();

    Inputs current;
    bool addFocusWaiting = false;
    bool wide = true;
    bool keyboardOpen = false;
    QWidget *band = nullptr;
    OvraBrand *brand = nullptr;
    QToolButton *account = nullptr;
    QPointer<QWidget> avatarWidget; // the account picture inside the account button
    QWidget *railWidget = nullptr;
    TabTarget *railDocuments = nullptr;
    TabTarget *railDeadlines = nullptr;
    QWidget *barWidget = nullptr;
    TabTarget *barDocuments = nullptr;
    TabTarget *barDeadlines = nullptr;
    QHBoxLayout *middle = nullptr;
    QPointer<QWidget> bodyWidget;
    AddButton *add = nullptr;
};

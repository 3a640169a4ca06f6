#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppController;
class AreaTilesRow;
class DeadlineLineView;
class PromiseSteps;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct Deadline;

// The head of the document list: the sample-workspace note, the next-deadline line, the title,
// upload progress, load errors, the card slot, the overview tiles and the search field, or one
// of the two empty states of a blank library. It reads the controller and tells what the person
// did through its signals.
class DocumentListHeader : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentListHeader(AppController &controller, QWidget *parent = nullptr);

    // card: the main screen's card slot (kept, placed after the errors).
    void setCard(QWidget *card);
    // Brings everything up to date; searchText is the field's text as the screen holds it.
    void render(const QDateTime &now, const QString &searchText, bool uploading);
    // Nothing listed or waiting, no search text and no filter.
    bool blank() const;
    QLineEdit *searchField() const { return search; }
    // The empty library's own "choose a file" button.
    QPushButton *chooseFileButton() const { return chooseFile; }

signals:
    // The deadline line asks for the deadlines tab.
    void deadlinesRequested();
    void searchChanged(const QString &text);
    void searchSubmitted(const QString &text);
    void clearSearchRequested();
    // Escape in the search field.
    void escapePressed();
    void openDeadlineRequested(const Deadline &deadline);
    void foldersRequested();
    void chooseFileRequested();
    // The first-run state went with the focus in it (a first file came in): the screen's add
    // action takes it, as it does when the screen opens.
    void focusHandedOn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(std::optional<QString> category);
    // Puts the magnifier at the field's leading edge and keeps the text clear of it.
    void placeSearchIcon();
    // The parts most starts never show, each built the first time it is.
    void ensureDeadlineLine();
    void ensureProgress();
    void ensureErrorRow();
    void ensureLoadFailed();
    // Fills the first-run block the first time it is shown: a library with documents never
    // needs its picture, steps and button.
    void buildFirstRun();
    // The clear button takes its icon when it first shows.
    void showClearButton(bool shown);
    // Keeps the focus of "Choose a file" while the button is disabled or the library replaces the
    // empty page, and that of the search while an empty library replaces it (before a render),
    // and gives it back or on to the one of the two that is shown (after).
    void holdFocus(bool firstRunLeaving, bool searchLeaving);
    void handOnFocus(bool firstRunShown);

    AppController &controller;
    QVBoxLayout *column = nullptr;
    QLabel *demoNote = nullptr;
    DeadlineLineView *deadlineLineView = nullptr;
    QLabel *title = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *uploadingText = nullptr;
    QWidget *errorRow = nullptr;
    QLabel *errorText = nullptr;
    QPushButton *errorRetry = nullptr;
    QVBoxLayout *cardSlot = nullptr;
    QWidget *loadFailed = nullptr;
    QLabel *loadFailedTitle = nullptr;
    QLabel *loadFailedBody = nullptr;
    QPushButton *loadFailedRetry = nullptr;
    QWidget *firstRun = nullptr;
    QLabel *firstRunTitle = nullptr;
    QPushButton *chooseFile = nullptr;
    AreaTilesRow *tiles = nullptr;
    QWidget *searchBlock = nullptr;
    QLineEdit *search = nullptr;
    QLabel *searchIcon = nullptr;
    QToolButton *clearButton = nullptr;
    QLabel *example = nullptr;
    bool holdingFocus = false;
    bool rendered = false;
};

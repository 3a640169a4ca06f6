#pragma once

#include "models/document.h"
#include "ui/document/document_detail_model.h"
#include "ui/kit/rows_block.h"
#include "ui/document_kit/document_actions.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class CollapseBand;
class DocumentReader;
class DocumentToolbar;
class DocumentTopBar;
class ExplainButton;
class MessageHost;
class OvraSheet;
class PageSkeleton;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class SampleSheet;

// One document on a screen of its own: its pages, a top bar with the title and a menu, up to
// two notices, a toolbar, the floating Explain button and three sheets (information,
// explanation, deadlines). The workspace pushes it on its navigator.
class DocumentDetailScreen : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    DocumentDetailScreen(AppController &controller, OvraDocument document,
                         std::optional<DocumentSearchMatch> match, QWidget *parent = nullptr);
    ~DocumentDetailScreen() override;

    const OvraDocument &document() const { return state->document(); }
    DocumentDetailModel &model() const { return *state; }
    bool barsVisible() const { return bars; }
    bool infoOpen() const { return infoIsOpen; }
    bool deadlinesOpen() const { return deadlinesIsOpen; }
    bool explainOpen() const { return explainIsOpen; }
    // The message area of the open explanation or deadlines sheet, or none.
    MessageHost *sheetHost() const;
    // The screen's commands: its menu, its toolbar, the title, the floating Explain button and
    // Ctrl+P show or trigger these actions, and run() is the one slot they reach.
    DocumentActions &actions() const { return *commands; }

    // A message bar: in the open explanation or deadlines sheet, else on the screen.
    void message(const QString &text);
    // The actions of the screen.
    QCoro::Task<void> download();
    QCoro::Task<void> remove();
    QCoro::Task<void> edit();
    QCoro::Task<void> explain();
    QCoro::Task<void> print();
    QCoro::Task<void> moveToFolder();
    QCoro::Task<void> openInfo();
    QCoro::Task<void> openDeadlines();
    QCoro::Task<void> openExplain();
    void toggleBars();

signals:
    // The main screen is to show its deadlines tab (the screen closes itself).
    void deadlinesRequested();

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class InfoBody;
    class ExplainBody;
    class ExplainFooter;
    class DeadlinesBody;

    // What each command does: the one slot of every action of actions().
    void run(DocumentAction command);
    void render();
    void renderStatus();
    void renderDocument();
    void renderReaderArea();
    void renderNotices();
    void placeExplainButton();
    void closeSheets();
    void closeScreen();
    void start(QCoro::Task<void> task);
    void ensureExplainSheet();
    void focusExplainLater();
    QCoro::Task<bool> deleteDuplicate(DuplicatePair pair);
    QCoro::Task<void> showSheetWithMessages(QString label, std::function<QWidget *(OvraSheet &)> body,
                                            std::function<QWidget *(OvraSheet &)> footer);

    AppController &controller;
    DocumentDetailModel *state = nullptr;
    DocumentActions *commands = nullptr;
    bool bars = true;
    bool infoIsOpen = false;
    bool deadlinesIsOpen = false;
    bool explainIsOpen = false;
    int sheetGeneration = 0;
    int sheetOwner = 0;
    QPointer<MessageHost> sheetMessenger;
    MessageHost *screenMessages = nullptr;

    QStackedLayout *pages = nullptr;
    QWidget *statusPage = nullptr;
    QWidget *statusBody = nullptr;
    QString statusKind;
    QWidget *documentPage = nullptr;
    DocumentTopBar *topBar = nullptr;
    RowsBlock notices;
    CollapseBand *topBand = nullptr;
    CollapseBand *bottomBand = nullptr;
    DocumentToolbar *toolbar = nullptr;
    QWidget *readerHolder = nullptr;
    QStackedLayout *readerStack = nullptr;
    QWidget *errorView = nullptr;
    QLabel *errorText = nullptr;
    PageSkeleton *skeleton = nullptr;
    SampleSheet *sample = nullptr;
    DocumentReader *reader = nullptr;
    QString readerKey;
    ExplainButton *explainButton = nullptr;
};

#pragma once

#include "ui/workspace/filed_card_view.h"
#include "ui/workspace/workspace_rules.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class ReadingCard;
class UnreadableCard;

// One overview tile: a coloured square with its icon, the count and the label.
class AreaTileView : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AreaTileView(QWidget *parent = nullptr);
    void setTile(const AppLocalizations &l, const QString &language, const AreaTile &tile);
    const AreaTile &tile() const { return shown; }
    QSize sizeHint() const override;
    // How selected the tile looks, 0 to 1: a change of selection moves it over selectionMs.
    qreal selection() const { return selectedLook; }
    QVariantAnimation *selectionChange() const { return selecting; }

    static constexpr int selectionMs = 120;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AreaTile shown;
    QString label;
    QString count;
    qreal selectedLook = 0.0;
    QVariantAnimation *selecting = nullptr;
};

// The heading and the sideways-scrolling row of tiles (no scroll bar shows).
class AreaTilesRow : public QWidget
{
    Q_OBJECT
public:
    explicit AreaTilesRow(QWidget *parent = nullptr);
    void setTiles(const AppLocalizations &l, const QString &language, const QList<AreaTile> &tiles);
    QList<AreaTileView *> tileViews() const { return views; }

signals:
    // A category's tile, or none for every document.
    void chosen(const std::optional<QString> &category);
    void foldersRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void bringIntoView(QWidget *tile);
    // Shows the arrows beside the ends where more tiles lie out of sight, and the fades over them.
    void placeArrows();
    void scrollBy(int pixels);
    // A finger drawn along the row moves it (touch arrives as the mouse events Qt makes of it);
    // a swipe is no tap. True when the event is used up.
    bool followSwipe(QObject *watched, QEvent *event);

    QLabel *heading = nullptr;
    QScrollArea *scroll = nullptr;
    QHBoxLayout *row = nullptr;
    QList<AreaTileView *> views;
    QToolButton *back = nullptr;
    QToolButton *onwards = nullptr;
    // Over the row's ends where tiles continue out of sight, the tiles fade into the page.
    QWidget *leftFade = nullptr;
    QWidget *rightFade = nullptr;
    bool atEnd = false;
    std::optional<QPointF> swipeFrom;
    int swipeStart = 0;
    bool swiping = false;
};

// The note that a search page was incomplete ("search-incomplete-hint").
class SearchIncompleteHint : public QWidget
{
    Q_OBJECT
public:
    explicit SearchIncompleteHint(QWidget *parent = nullptr);
    void refresh(const AppLocalizations &l);

private:
    QLabel *text = nullptr;
};

// The filed card slot: the reading card, the unreadable card or the filed card of the latest
// upload, while deadlines are active. Cards are keyed by the document: another document makes
// a new card.
class WorkspaceCard : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceCard(AppController &controller, QWidget *parent = nullptr);
    // Off while an add or import runs.
    void setRetryEnabled(bool enabled) { canRetry = enabled; }
    // Follows the controller's filed-card tracker.
    void refresh();
    // Whether the slot shows anything.
    bool showsCard() const;
    FiledCardView *filedCard() const { return filed; }

signals:
    void retryRequested();
    void openRequested(const OvraDocument &document);
    // Opens the document with its deadline sheet.
    void openSuggestionsRequested(const OvraDocument &document);
    void deadlinesRequested();
    void focusAddRequested();

private:
    void clear();

    AppController &controller;
    bool canRetry = false;
    QVBoxLayout *layout = nullptr;
    QPointer<ReadingCard> reading;
    QPointer<UnreadableCard> unreadable;
    QPointer<FiledCardView> filed;
    QString shownKey;
};

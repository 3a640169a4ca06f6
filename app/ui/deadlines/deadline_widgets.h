#pragma once

#include "models/deadline.h"
#include "models/document.h"
#include "services/deadlines/deadline_suggestions.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/deadline_labels.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ChevronMark;
class ElidedLabel;
class ProgressRing;
class QCheckBox;
class QLabel;
class QPushButton;
class QVariantAnimation;
class QStackedWidget;
class QVBoxLayout;

// A label that shows at most a number of lines and ends the last one with an ellipsis.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return fullText; }
    // Left to right whatever the layout direction (quoted German text).
    void setForcedLeftToRight(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList shownLines(int width) const;
    Qt::LayoutDirection direction() const;

    QString fullText;
    int maxLines;
    bool leftToRight = false;
};

// A widget that answers a click, Enter and Space, and is one button for assistive technology.
class TapArea : public QWidget
{
    Q_OBJECT
public:
    explicit TapArea(QWidget *parent = nullptr);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool hovered = false;
};

// A passage of a letter beside a yellow bar, under a muted heading when there is one.
class DeadlineQuoteBlock : public QWidget
{
    Q_OBJECT
public:
    DeadlineQuoteBlock(const QString &quote, const QString &heading, QWidget *parent = nullptr);

    static QString display(const QString &quote) { return deadlineQuoteDisplay(quote); }
};

// A suggestion's passage on its card: at most three lines, read as one text.
class QuoteSnippet : public QWidget
{
    Q_OBJECT
public:
    explicit QuoteSnippet(const QString &quote, QWidget *parent = nullptr);
};

// An explanation's deadline quote with the period it sets, when it sets one.
class DeadlineQuotation : public QWidget
{
    Q_OBJECT
public:
    explicit DeadlineQuotation(const QString &quote, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    QString quote;
    QLabel *period = nullptr;
};

// One saved deadline with its tick box, in the document section and the overview.
class DeadlineRow : public QWidget
{
    Q_OBJECT
public:
    using Tick = std::function<void(const Deadline &deadline, bool done)>;
    using Tap = std::function<void(const Deadline &deadline)>;

    DeadlineRow(const Deadline &deadline, const QDateTime &now, Tick tick, Tap tap,
                bool showDocument, bool busy, bool offline, QWidget *parent = nullptr);

    void update(const Deadline &deadline, const QDateTime &now, bool busy, bool offline);
    const Deadline &deadline() const { return current; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    Deadline current;
    QDateTime now;
    Tick tick;
    Tap tap;
    bool showDocument;
    bool busy;
    bool offline;
    QStackedWidget *leading = nullptr;
    QCheckBox *box = nullptr;
    ProgressRing *ring = nullptr;
    QLabel *dateLine = nullptr;
    QLabel *labelLine = nullptr;
    ElidedLabel *documentLine = nullptr;
    ChevronMark *chevron = nullptr;
    TapArea *area = nullptr;
};

// The one-line card in the head of the document list naming the next or first overdue deadline.
class DeadlineLineView : public QWidget
{
    Q_OBJECT
public:
    using OpenDocument = std::function<void(const Deadline &deadline)>;

    DeadlineLineView(OpenDocument openDocument, std::function<void()> openDeadlines,
                     QWidget *parent = nullptr);

    void setLine(const DeadlineLine &line, const QDateTime &now);
    const DeadlineLine &line() const { return current; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void setAppear(qreal value);

    OpenDocument openDocument;
    std::function<void()> openDeadlines;
    DeadlineLine current;
    QDateTime now;
    TapArea *card = nullptr;
    QLabel *icon = nullptr;
    QLabel *title = nullptr;
    ElidedLabel *detail = nullptr;
    ChevronMark *arrow = nullptr;
    QWidget *fade = nullptr;
    QVariantAnimation *appear = nullptr;
    bool hasLine = false;
    qreal appearValue = 0;
};

// One suggestion of the deadline finder with its date, passage and buttons.
class DeadlineSuggestionCard : public QWidget
{
    Q_OBJECT
public:
    DeadlineSuggestionCard(const DeadlineSuggestion &suggestion, const QDateTime &now,
                           std::function<void()> remember, std::function<void()> change,
                           std::optional<QString> reminderHint, bool busy,
                           std::optional<QString> error, QWidget *parent = nullptr);

    QString identifierBase() const;
};

// One deadline quote of an explanation with the button that saves it.
class ExplanationDeadlineRow : public QWidget
{
    Q_OBJECT
public:
    ExplanationDeadlineRow(const QString &quote, const OvraDocument &document, DeadlineEnv env,
                           int index, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void open();

    QString quote;
    OvraDocument document;
    DeadlineEnv env;
    int index;
    QWidget *actionBox = nullptr;
    QWidget *quotation = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *sideBySide = nullptr;
    QLabel *error = nullptr;
    bool narrow = false;
};

// A small muted note on a light panel.
QWidget *deadlineNotePanel(const QString &text, QWidget *parent = nullptr);
// A label in the error colour that assistive technology announces when it changes.
QLabel *liveErrorLabel(QWidget *parent = nullptr);
// Sets the live label's text and announces it.
void setLiveText(QLabel *label, const std::optional<QString> &text);
// Whether the platform asks for animations to finish at once.
bool deadlineReducedMotion();

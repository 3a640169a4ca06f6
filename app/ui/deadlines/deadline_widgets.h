#pragma once

#include "models/deadline.h"
#include "models/document.h"
#include "services/deadlines/deadline_suggestions.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/kit/deadline_icons.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/kit/localized_view.h"
#include "ui/kit/message_host.h"

#include <QDateTime>
#include <QCoroTask>
#include <QPointer>
#include <QSet>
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
struct OvraTextStyle;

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
    // The lines shown at a width, the last one cut with an ellipsis when the text goes on.
    QStringList shownLines(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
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
class DeadlineQuotation : public LocalizedView
{
    Q_OBJECT
public:
    explicit DeadlineQuotation(const QString &quote, QWidget *parent = nullptr);

private:
    void render() override;
    QString quote;
    QLabel *period = nullptr;
};

// One saved deadline with its tick box, in the document section and the overview.
class DeadlineRow : public LocalizedView
{
    Q_OBJECT
public:
    using Tick = std::function<void(const Deadline &deadline, bool done)>;
    using Tap = std::function<void(const Deadline &deadline)>;

    DeadlineRow(const Deadline &deadline, const QDateTime &now, Tick tick, Tap tap,
                bool showDocument, bool busy, bool offline, QWidget *parent = nullptr);

    void update(const Deadline &deadline, const QDateTime &now, bool busy, bool offline);
    const Deadline &deadline() const { return current; }

private:
    void render() override;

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
class DeadlineLineView : public LocalizedView
{
    Q_OBJECT
public:
    using OpenDocument = std::function<void(const Deadline &deadline)>;

    DeadlineLineView(OpenDocument openDocument, std::function<void()> openDeadlines,
                     QWidget *parent = nullptr);

    void setLine(const DeadlineLine &line, const QDateTime &now);
    const DeadlineLine &line() const { return current; }

private:
    void render() override;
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
class ExplanationDeadlineRow : public LocalizedView
{
    Q_OBJECT
public:
    ExplanationDeadlineRow(const QString &quote, const OvraDocument &document, DeadlineEnv env,
                           int index, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render() override;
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
void addDeadlineSheetButtons(QVBoxLayout *column, QPushButton *close, QPushButton *primary,
                             int spacing);
// The base of the deadline lists that follow the store (the overview, a document's section): they
// refresh on a change of language or direction and when shown, and know the message host they
// sit under for the deletion offer.
class DeadlineListPage : public QWidget
{
    Q_OBJECT
public:
    explicit DeadlineListPage(DeadlineEnv env, QWidget *parent = nullptr);

protected:
    // Empty here: it may come while the subclass is already gone.
    virtual void refresh() {}
    // Shows a message in the page's message host.
    virtual void hint(const QString &text, std::optional<MessageAction> action) = 0;
    // Says why the store's last deletion failed, once.
    void showDeleteError();
    // Marks the deadline done or open while its row shows busy, and says why when that failed.
    // Whether it changed: false also when a change of it is under way or the page went meanwhile.
    QCoro::Task<bool> changeDoneShown(Deadline deadline, bool done);
    // For the subclass's destructor: stops following the store, closes the offer to undo a
    // waiting deletion and sends the deletions now. Nothing without the store.
    void leaveStore(QPointer<DeadlineController> store);
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    DeadlineEnv env;
    QPointer<MessageHost> messenger;
    QSet<QString> toggling; // the deadlines whose done change is under way
};

// A small muted note on a light panel.
QWidget *deadlineNotePanel(const QString &text, QWidget *parent = nullptr);
// A label in the error colour that assistive technology announces when it changes.
QLabel *liveErrorLabel(QWidget *parent = nullptr);
// Sets the live label's text and announces it.
void setLiveText(QLabel *label, const std::optional<QString> &text);
// Whether the platform asks for animations to finish at once.
bool deadlineReducedMotion();

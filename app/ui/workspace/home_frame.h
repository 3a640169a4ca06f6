#pragma once

#include "ui/kit/localized_view.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class OvraBrand;
class QPainter;
class QHBoxLayout;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

// One line of text centred in rect; a text too long for it starts at the start edge and fades
// out towards the end instead of ending in an ellipsis.
void paintFadingLine(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color, Qt::LayoutDirection direction);

// The count on the deadlines tab ("tab-count-badge"): nothing below 1, "99+" from 100, a short
// pulse when it rises.
class TabCountBadge : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit TabCountBadge(QWidget *parent = nullptr);
    void setCount(int count, const QString &spoken);
    int count() const { return value; }
    QString text() const;
    qreal scale() const { return currentScale; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void retext() override;

private:
    int value = 0;
    qreal currentScale = 1.0;
    QVariantAnimation *pulse = nullptr;
};

// One tab target of the side rail (a row) or of the bottom bar (a column).
class TabTarget : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Shape { rail, bar };
    TabTarget(Shape shape, QString identifier, QWidget *parent = nullptr);
    void setState(const QString &label, bool selected, int badgeCount, const QString &badgeSpoken);
    bool selected() const { return isSelected; }
    // The count badge, made with the first count above zero (null before).
    TabCountBadge *badge() const { return countBadge; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadge();
    Shape shape;
    bool isSelected = false;
    TabCountBadge *countBadge = nullptr;
};

// The round floating add button ("add-document"), with two focus rings while focused; hidden
// and out of the focus chain while the on-screen keyboard is open.
class AddButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AddButton(QWidget *parent = nullptr);
    // Scales to 0 (hidden, out of the focus chain, taking no clicks) or back to 1 over
    // scaleMs, at once under reduced motion.
    void setShown(bool visible);
    bool shown() const { return isShown; }
    // The current scale ("add-document-scale"), 0 to 1.
    qreal scale() const { return currentScale; }
    QVariantAnimation *scaling() const { return scaleAnimation; }
    QSize sizeHint() const override { return {64, 64}; }

    static constexpr int scaleMs = 120;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool isShown = true;
    qreal currentScale = 1.0;
    QVariantAnimation *scaleAnimation = nullptr;
};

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

#pragma once

#include "ui/domain/document_icons.h"
#include "ui/document/document_rules.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class DocumentActions;
class ElidedLabel;
class ProgressRing;
class QHBoxLayout;
class QMenu;
class QShortcut;
class QToolButton;
class QVariantAnimation;

// A white band with a thin line along one edge: the frame of the top bar and the toolbar.
class FramedBand : public QWidget
{
    Q_OBJECT
public:
    enum class Edge { top, bottom };
    explicit FramedBand(Edge edge, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Edge edge;
};

// The top bar: back, the title (which opens the information sheet) and the menu of actions.
class DocumentTopBar : public FramedBand
{
    Q_OBJECT
public:
    explicit DocumentTopBar(QWidget *parent = nullptr);

    void setTitle(const QString &title, const QString &hint);
    // The menu offers these commands of actions, which run them.
    void setEntries(DocumentActions *actions, QList<DocumentAction> entries, const QString &moreLabel);
    const QList<DocumentAction> &entries() const { return menuEntries; }
    // The menu as it would open now (the caller owns it).
    QMenu *buildMenu(QWidget *parent) const;

signals:
    void backRequested();
    // The title opens the information sheet.
    void titleRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void openMenu();

    QToolButton *back = nullptr;
    QAbstractButton *titleButton = nullptr;
    QToolButton *more = nullptr;
    QWidget *moreSpace = nullptr;
    QPointer<DocumentActions> commands;
    QList<DocumentAction> menuEntries;
};

// One tool of the toolbar: an icon (or a progress ring, or an empty box) over a short label.
class DocumentTool : public QAbstractButton
{
    Q_OBJECT
public:
    DocumentTool(DocumentToolSpec toolSpec, DocumentIcon icon, QColor color, bool wrap,
                 QWidget *parent = nullptr);

    void setSpec(const DocumentToolSpec &toolSpec);
    const DocumentToolSpec &toolSpec() const { return current; }
    // The toolbar's shared label scale; none: the label fits itself.
    void setLabelScale(std::optional<double> factor);
    std::optional<double> labelScale() const { return scale; }
    bool hasBadge() const { return current.badge.has_value(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static QFont labelFont(double factor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    DocumentToolSpec current;
    DocumentIcon icon;
    QColor color;
    bool wrap;
    bool hovered = false;
    std::optional<double> scale;
    ProgressRing *ring = nullptr;
};

// The bottom bar: the tools in equal shares of at most 640 px, their labels at one size.
class DocumentToolbar : public FramedBand
{
    Q_OBJECT
public:
    explicit DocumentToolbar(QWidget *parent = nullptr);

    // Replaces the tools when their kinds differ, else updates them in place. A tool runs its
    // command of actions, whose enabled state is the tool's.
    void setTools(const QList<DocumentToolSpec> &specs, DocumentActions *actions);
    DocumentTool *tool(DocumentAction kind) const;
    QList<DocumentTool *> tools() const { return toolList; }
    // The widget the Explain tool's keyboard focus lives on, or none.
    QWidget *explainFocus() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rescale();

    QWidget *row = nullptr;
    QHBoxLayout *rowLayout = nullptr;
    QList<DocumentTool *> toolList;
    QPointer<DocumentActions> commands;
};

// One line notice in a pill under the top bar.
class DocumentNoticeView : public QWidget
{
    Q_OBJECT
public:
    // Tappable unless the notice has no tap action.
    explicit DocumentNoticeView(const DocumentNoticeSpec &noticeSpec, QWidget *parent = nullptr);
    const DocumentNoticeSpec &noticeSpec() const { return current; }
    QWidget *textLabel() const { return text; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool tappable() const { return current.tap != DocumentNoticeTap::none; }

    DocumentNoticeSpec current;
    QWidget *pill = nullptr;
    QWidget *text = nullptr;
};

// The information sheet's heading: shrinks so that its widest word fits the width.
class DocumentTitleText : public QLabel
{
    Q_OBJECT
public:
    explicit DocumentTitleText(const QString &title, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    double factor() const { return currentFactor; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    double currentFactor = 1.0;
};

// The band that grows and shrinks with the bars (180 ms, at once with reduced motion).
class CollapseBand : public QWidget
{
    Q_OBJECT
public:
    CollapseBand(QWidget *child, Qt::Alignment alignment, QWidget *parent = nullptr);
    void setShown(bool visible);
    bool shown() const { return wanted; }
    double factor() const { return heightFactor; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    int fullHeight() const;
    QWidget *content;
    Qt::Alignment alignment;
    bool wanted = true;
    double heightFactor = 1.0;
    QVariantAnimation *animation;
};

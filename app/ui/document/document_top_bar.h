#pragma once

#include "ui/document/document_rules.h"
#include "ui/document/framed_band.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class DocumentActions;
class QMenu;
class QToolButton;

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

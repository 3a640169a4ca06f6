#pragma once

#include "models/document.h"
#include "ui/document_kit/document_list.h"
#include "ui/document_kit/document_list_model.h"

#include <QListView>

#include <optional>

class AppLocalizations;

// The document rows. It does not scroll itself: the list area around it does, and the view is as
// tall as its rows, painting only the part in sight.
class DocumentRowsView : public QListView
{
    Q_OBJECT
public:
    explicit DocumentRowsView(QWidget *parent = nullptr);
    // The rows: the library's documents (DocumentListModel::setLibrary), or entries of their own.
    DocumentListModel *listModel() const { return listData; }
    void setEntries(const AppLocalizations &l, const QString &language, QList<DocumentListEntry> entries);
    // The row's rectangle in the view, for tests and the context menu.
    QRect rowRect(const QString &documentId) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void openRequested(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match);
    void menuRequested(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match,
                       QPoint globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The rows changed: as tall as they are now, laid out anew where their heights may have changed.
    void followRows();
    void fitHeight();

    DocumentListModel *listData = nullptr;
    int contentHeight = 0;
};

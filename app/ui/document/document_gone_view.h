#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// The view for a document that no longer exists.
class DocumentGoneView : public QWidget
{
    Q_OBJECT
public:
    DocumentGoneView(std::optional<QString> title, bool goToDeadlines, QWidget *parent = nullptr);

signals:
    // Its one button: to the deadlines (goToDeadlines) or close.
    void actionRequested();
};

#pragma once

#include <QWidget>

class AppLocalizations;
class QLabel;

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

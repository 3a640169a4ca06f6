#pragma once

#include <QStringList>

#include <optional>

class QLayout;
class QVBoxLayout;
class QWidget;

// A block whose rows are built anew only when the signature of what they show changes.
class RowsBlock
{
public:
    // The block and the layout its rows go in (inside it).
    void attach(QWidget *block, QVBoxLayout *rows);
    QWidget *block() const { return box; }
    QVBoxLayout *rows() const { return layout; }

    // Whether rows for signature are to be built: false when they are the ones shown; otherwise
    // the old rows are gone (hidden at once, deleted later) and signature is remembered.
    bool replace(const QStringList &signature);
    // The next replace builds whatever it is given, as after a change of language.
    void forget() { shown.reset(); }

    // Takes every item out of layout; its widgets are hidden at once and deleted later.
    static void clear(QLayout *layout);

private:
    QWidget *box = nullptr;
    QVBoxLayout *layout = nullptr;
    std::optional<QStringList> shown;
};

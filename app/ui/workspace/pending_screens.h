#pragma once

// Stand-ins for pieces that other parts of the application build: the document screen and the
// account screen. Each goes when its real counterpart lands; callers already use the final names.

#include "models/document.h"

#include <QString>
#include <QWidget>

#include <optional>

class AppController;

// Kept in a namespace of their own so they never collide with the real pieces as those land.
namespace workspace_pending {

class DocumentDetailScreen : public QWidget
{
    Q_OBJECT
public:
    DocumentDetailScreen(AppController &controller, OvraDocument document,
                         std::optional<DocumentSearchMatch> match, QWidget *parent = nullptr);
    const OvraDocument &document() const { return shown; }

private:
    OvraDocument shown;
};

class AccountScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AccountScreen(AppController &controller, QWidget *parent = nullptr);
};

} // namespace workspace_pending


#pragma once

#include "services/backend/backend_config.h"
#include "ui/kit/localized_view.h"

#include <QString>
#include <QWidget>

// The row of links to the web site's terms, privacy, imprint and help pages; nothing without a
// valid web site. A link that cannot be opened says so in the page's message area.
class LegalLinks : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit LegalLinks(QWidget *parent = nullptr);
    LegalLinks(const BuildSettings &settings, QWidget *parent);

    // The paths in their order; the first is the current customer terms.
    QStringList paths() const;

protected:
    void retext() override;
    // The texts come from the scope above, which a widget may reach only once it is shown.
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refresh();
    void openPath(const QString &path);

    BuildSettings settings;
    QStringList linkPaths;
};

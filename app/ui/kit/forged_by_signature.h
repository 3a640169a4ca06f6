#pragma once

#include "ui/kit/localized_view.h"

#include <QUrl>
#include <QWidget>

#include <functional>

// The maker's signature: "FORGED BY" over the maker's logo; one link for assistive technology.
class ForgedBySignature : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    using Launch = std::function<bool(const QUrl &)>;
    // The maker's web site.
    static const QUrl &url();
    // The link opener of the platform.
    static bool defaultLaunch(const QUrl &address);

    explicit ForgedBySignature(Launch launch = defaultLaunch, QWidget *parent = nullptr);

    // What a tap does (also the accessible press action).
    Q_INVOKABLE void activateSignature() { activate(); }

protected:
    void retext() override;
    // The texts come from the scope above, which a widget may reach only once it is shown.
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void activate();
    Launch launch;
};

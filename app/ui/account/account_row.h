#pragma once

#include "ui/domain/account_icons.h"
#include "ui/kit/tinted_button.h"

#include <QString>

#include <functional>
#include <optional>

class ElidedLine;
class QLabel;

enum class AccountRowKind { inApp, external, plain };

// One tappable row of the account screen: icon tile, title with subtitle, a value at the end
// (under the title when enlarged text would break a word of the title), trailing icon.
// Disabled until made active; an active row tells clicked.
class AccountRow : public TintedButton
{
    Q_OBJECT
public:
    AccountRow(const QString &id, std::optional<AccountIcon> icon, AccountRowKind kind, bool danger,
               QWidget *parent = nullptr);

    void setTexts(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                  const std::optional<QString> &value = std::nullopt);
    void setActive(bool active);
    // Whether the value stands under the title.
    bool stacked() const { return isStacked; }
    QString title() const;
    std::optional<QString> value() const { return valueText; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void relayout();

    std::optional<AccountIcon> iconKind;
    AccountRowKind kind;
    bool danger;
    bool active = false;
    bool focusWaiting = false;
    std::optional<QString> valueText;
    bool isStacked = false;
    QLabel *iconTile = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *subtitleLabel = nullptr;
    ElidedLine *stackedValue = nullptr;
    ElidedLine *sideValue = nullptr;
    QWidget *trailing = nullptr; // the chevron, or the open-in-new mark of an outside page
};

/*
 * Builds alert labels, empties layouts, reads texts from explanation JSON and directs deadline
 * messages to the open sheet. The functions keep no state, and missing or wrongly typed members
 * give empty results.
 */
#include "ui/document/document_detail_parts.h"

#include "app_controller.h"
#include "ui/document/document_detail_screen.h"
#include "ui/kit/live_region.h"
#include "ui/kit/message_host.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>

namespace document_detail {

QLabel *liveLabel(const QString &text, const OvraTextStyle &style, const QColor &color, QWidget *parent)
{
    QLabel *made = kit::label(text, style, color, parent);
    kit::makeLiveRegion(made);
    return made;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        if (QLayout *inner = item->layout())
            clearLayout(inner);
        // takeAt() hands the item over, so it is deleted here. The widget goes later, because
        // clearing can start from a click on that very widget, as with the status page's retry
        // button.
        delete item;
    }
}

QString jsonText(const nlohmann::json &value, const char *member)
{
    const auto found = value.find(member);
    // find() also gives end() when value is no object, so such a value does not throw.
    if (found == value.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

QStringList jsonTexts(const nlohmann::json &value, const char *member)
{
    QStringList out;
    const auto found = value.find(member);
    if (found == value.end() || !found->is_array())
        return out;
    for (const nlohmann::json &item : *found)
        if (item.is_string())
            out << QString::fromStdString(item.get<std::string>());
    return out;
}

// Deadline messages go to the open sheet's own message area.
DeadlineEnv screenDeadlineEnv(AppController &controller, const DocumentDetailScreen *screen)
{
    // Looked up at each message, so a sheet opened later is found and a closed screen gives none.
    QPointer<const DocumentDetailScreen> guard(screen);
    return DeadlineEnv::of(controller).withMessenger([guard]() -> MessageHost * {
        return guard ? guard->sheetHost() : nullptr;
    });
}

} // namespace document_detail

#pragma once

#include "ui/deadlines/deadline_env.h"
#include "ui/kit/type_tokens.h"

#include <nlohmann/json.hpp>

#include <QColor>
#include <QString>
#include <QStringList>

class AppController;
class DocumentDetailScreen;
class QLabel;
class QLayout;
class QWidget;

// What the document screen and the bodies of its sheets share.
namespace document_detail {

// A label that assistive technology is told as an alert when it appears and when its text changes.
QLabel *liveLabel(const QString &text, const OvraTextStyle &style, const QColor &color, QWidget *parent);
// Empties the layout, its inner layouts too; its widgets are deleted later.
void clearLayout(QLayout *layout);
// A string member of an explanation, empty when it has none.
QString jsonText(const nlohmann::json &value, const char *member);
// The strings of an array member of an explanation.
QStringList jsonTexts(const nlohmann::json &value, const char *member);
// Deadline messages go to the open sheet's own message area.
DeadlineEnv screenDeadlineEnv(AppController &controller, const DocumentDetailScreen *screen);

} // namespace document_detail

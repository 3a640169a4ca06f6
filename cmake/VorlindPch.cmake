# Precompiled Qt headers, shared by every target of the same kind so they compile once.
# The layers below the interface (platform, l10n, models, services, state) take the first list:
# it has no widget header, so none of their sources sees a widget by way of it.
set(VORLIND_PCH_CORE_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QByteArray>
  <QtCore/QDateTime> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QVariant>
  <QtCore/QDate> <QtCore/QSet>
  <optional> <vector> <string> <memory> <functional> <chrono> <map>
  # Most sources reach these through the record and backend headers; parsing them once saves
  # about a quarter of each compile.
  <nlohmann/json.hpp> <QCoroTask>)
set(VORLIND_PCH_HEADERS ${VORLIND_PCH_CORE_HEADERS} <QtWidgets/QWidget> <QtWidgets/QLabel>)

# Makes every widget header fail to compile in target's own sources. Qt's headers are all
# reachable as <QtWidgets/...> through Qt's base include folder even without a link to
# Qt6::Widgets; each of them includes <QtWidgets/qtwidgetsglobal.h>, which a folder searched
# first replaces with an error.
set(VORLIND_NO_WIDGETS_DIR ${PROJECT_BINARY_DIR}/no_widgets)
file(CONFIGURE OUTPUT ${VORLIND_NO_WIDGETS_DIR}/QtWidgets/qtwidgetsglobal.h CONTENT
  "#error \"widgets belong to the ui layer (app/ui); below it, use an interface the ui implements\"\n")
function(vorlind_forbid_widgets target)
  target_include_directories(${target} BEFORE PRIVATE ${VORLIND_NO_WIDGETS_DIR})
endfunction()

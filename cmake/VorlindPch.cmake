# Precompiled Qt headers, compiled once per kind of target and reused by the others of that kind
# (REUSE_FROM): the platform's serves every layer below the interface (l10n, models, services,
# state), the ui layer's serves the library's top. The first list has no widget header, so none
# of the lower layers' sources sees a widget by way of it. GCC takes a header only if it was
# compiled with the same optimisation, -fPIC and macros it reads, and with debug information if
# the source has any: hence the line tables below for the platform too.
set(VORLIND_PCH_BASE_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QByteArray>
  <QtCore/QDateTime> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QVariant>
  <QtCore/QDate> <QtCore/QSet>
  <optional> <vector> <string> <memory> <functional> <chrono> <map> <QCoroTask>)
# nlohmann's header costs every unit that includes it about half a second of CPU even when
# precompiled (the inline body of its `_json` literal instantiates the whole parser, again in
# each unit), and more when parsed. The records' and backends' headers only declare JSON
# (<nlohmann/json_fwd.hpp>). The layers below the ui read JSON in most sources and get it
# precompiled, as do the ui and the test programs that read it; the other test programs take
# the header without it (tests/CMakeLists.txt).
set(VORLIND_PCH_CORE_HEADERS ${VORLIND_PCH_BASE_HEADERS} <nlohmann/json.hpp>)
set(VORLIND_PCH_HEADERS ${VORLIND_PCH_CORE_HEADERS} <QtWidgets/QWidget> <QtWidgets/QLabel>)
set(VORLIND_PCH_NO_JSON_HEADERS ${VORLIND_PCH_BASE_HEADERS} <QtWidgets/QWidget> <QtWidgets/QLabel>)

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

# Release builds keep line tables (-g1: no types, no variables) in the project's own objects
# (platform and application), so that a reported error names the source lines it was thrown from
# (platform/diagnostics). The source and build folders are both mapped to ".", so an object ccache
# hands from another clone names the same files: sources as app/..., the layers' headers as
# app/layers/<layer>/... (the build folder's map comes last, so it wins inside the source folder).
function(vorlind_line_tables target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-g1>
      $<$<CONFIG:Release,MinSizeRel>:-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.>
      $<$<CONFIG:Release,MinSizeRel>:-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.>)
  endif()
endfunction()

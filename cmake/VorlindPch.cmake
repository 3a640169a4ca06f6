# Precompiled Qt headers, shared by every target of the same kind so they compile once.
set(VORLIND_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QByteArray>
  <QtCore/QDateTime> <QtCore/QPointer> <QtCore/QTimer> <QtCore/QVariant>
  <QtWidgets/QWidget> <QtWidgets/QLabel>
  <QtCore/QDate> <QtCore/QSet>
  <optional> <vector> <string> <memory> <functional> <chrono> <map>
  # Most sources reach these through the record and backend headers; parsing them once saves
  # about a quarter of each compile.
  <nlohmann/json.hpp> <QCoroTask>)


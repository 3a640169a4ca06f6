#pragma once
#include <QString>

// Path of a committed test fixture below tests/data.
QString testDataPath(const QString &relative);

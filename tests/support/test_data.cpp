/*
 * Puts a relative path below the test data folder fixed at compile time.
 */
#include "support/test_data.h"

QString testDataPath(const QString &relative)
{
    return QStringLiteral(VORLIND_TEST_DATA_DIR "/") + relative;
}

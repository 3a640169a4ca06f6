#include "platform/code_folder.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

QString codeFolder()
{
    // Any function names the file it came from.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&codeFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace platform
#endif

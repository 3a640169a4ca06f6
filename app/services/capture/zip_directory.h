#pragma once

#include "services/capture/byte_view.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// One entry of a ZIP central directory: its name as stored (bytes, no decoding) and the offset of
// its central-directory record.
struct ZipEntry
{
    QByteArray name;
    int64_t recordOffset = 0;
};

// The central directory in directory order, or none when it is missing, inconsistent, lists a
// name twice or holds more than 10,000 entries.
std::optional<std::vector<ZipEntry>> readZipDirectory(ByteView data);

// The value of a stored "mimetype" first member (OpenDocument), trimmed; none when the first member
// is not such a member.
std::optional<QString> odfMimetype(ByteView data);

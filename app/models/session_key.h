#pragma once

#include <QString>

// Who was signed in when an operation began. Any change of who is signed in raises the
// generation, so a key taken before it never equals the active one again.
struct SessionKey
{
    int generation = 0;
    QString userId;
    QString sessionId;

    friend bool operator==(const SessionKey &, const SessionKey &) = default;
};

#pragma once

#include <QString>

// What an e-mailed code is for. The REST server receives the value's name ("register", "reset").
// ("register" is a reserved word in C++, hence registerAccount.)
enum class EmailCodePurpose { registerAccount, reset };

inline QString emailCodePurposeName(EmailCodePurpose purpose)
{
    return purpose == EmailCodePurpose::reset ? QStringLiteral("reset") : QStringLiteral("register");
}

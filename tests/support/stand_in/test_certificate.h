#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace stand_in {

// A throw-away CA and a server certificate it signed for 127.0.0.1 and localhost, made fresh for
// each test run. Clients trust the CA explicitly; nothing turns verification off.
struct TestCertificate
{
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;

    // validDays: how long both certificates hold (the development server keeps its own longer).
    static TestCertificate generate(int validDays = 1, const char *caName = "Vorlind test CA");
};

} // namespace stand_in

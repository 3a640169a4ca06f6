#pragma once

#include "services/backend/backend_config.h"
#include "services/clock.h"

#include <QList>
#include <QByteArray>
#include <QString>

#include <memory>

class VorlindBackend;

// The address of the REST API of a build: the product's own server under the web site's
// origin, path "/api".
QString restApiBaseUrl(const BuildSettings &settings);

// The REST backend over a new API client with a new network client; nothing is awaited. An
// address that is not https makes every call fail with "connection_error". extraCaCertificates
// (PEM) are trusted besides the system's (a local test server); clock drives the time-outs (none: the
// system clock).
std::shared_ptr<VorlindBackend> createRestBackend(const BuildSettings &settings = BuildSettings::compiled(),
                                                  std::shared_ptr<Clock> clock = {},
                                                  QList<QByteArray> extraCaCertificates = {});

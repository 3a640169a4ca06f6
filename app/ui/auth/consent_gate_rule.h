#pragma once

class AppController;

// Whether the signed-in account must still give consents before it may use the application:
// not in the sample workspace, on the e-mail code backend, a user signed in who lacks the
// health-data or the terms consent.
bool needsConsentGate(const AppController &app);

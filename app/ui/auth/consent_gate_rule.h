#pragma once

#include <QObject>

class AppController;

// Whether the signed-in account must still give consents before it may use the application:
// not in the sample workspace, on the e-mail code backend, a user signed in who lacks the
// health-data or the terms consent.
bool needsConsentGate(const AppController &app);

// True while a sign-in records the consents of a new account; the root then shows the saving
// screen instead of the gate. One per process, false at start.
class ConsentSaving : public QObject
{
    Q_OBJECT
public:
    static ConsentSaving &instance();

    bool value() const { return saving; }
    // Notifies only on a change.
    void set(bool value);

signals:
    void changed(bool value);

private:
    ConsentSaving() = default;
    bool saving = false;
};

// The flag as a value: read with consentSaving(), set with setConsentSaving().
inline bool consentSaving()
{
    return ConsentSaving::instance().value();
}
inline void setConsentSaving(bool value)
{
    ConsentSaving::instance().set(value);
}

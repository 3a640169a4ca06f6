#pragma once

#include <QObject>

#include <memory>

// What the platform asks of the interface: fewer animations, larger text, keyboard or
// assistive navigation. Screens read the current one; tests install their own.
class PlatformPrefs
{
public:
    virtual ~PlatformPrefs() = default;
    // Animations complete at once.
    virtual bool reducedMotion() const = 0;
    // The user's text scale factor (1.0 is the normal size).
    virtual double textScale() const = 0;
    // An assistive technology or keyboard-only navigation is in use.
    virtual bool accessibleNavigation() const = 0;

    // The one in force: the system's unless a test installed another.
    static const PlatformPrefs &current();
    // Installs prefs for the whole process (tests); none restores the system's. Announces the
    // change.
    static void install(std::shared_ptr<PlatformPrefs> prefs);
    // Tells the screens that the values in force changed (a text scale chosen while they are open).
    static void announceChange();
};

// Sends changed() whenever the preferences in force change; widgets that size their text by the
// text scale follow it.
class PlatformPrefsSignals : public QObject
{
    Q_OBJECT
public:
    static PlatformPrefsSignals &instance();

signals:
    void changed();

private:
    PlatformPrefsSignals() = default;
};

// The system's preferences, as far as Qt exposes them.
class SystemPlatformPrefs final : public PlatformPrefs
{
public:
    bool reducedMotion() const override;
    double textScale() const override;
    bool accessibleNavigation() const override;
};

// Fixed values, for tests and the gallery.
class FixedPlatformPrefs final : public PlatformPrefs
{
public:
    explicit FixedPlatformPrefs(bool reducedMotion = false, double textScale = 1.0,
                                bool accessibleNavigation = false)
        : motion(reducedMotion), scale(textScale), navigation(accessibleNavigation)
    {
    }
    bool reducedMotion() const override { return motion; }
    double textScale() const override { return scale; }
    bool accessibleNavigation() const override { return navigation; }

    bool motion;
    double scale;
    bool navigation;
};

/*
 * Gives screen tests a shared stage: one window in the current test language, holding one screen
 * over a controller fixture. SCREEN_TEST_MAIN sets the language before it creates each test
 * object, and fixtures and texts() read it from there. A test builds a ScreenFixture, calls open()
 * once, then drives the screen by object name with click() and type() and checks it with shows()
 * and showsText(). The actions process pending events before they return, so checks see their
 * immediate effects.
 */
#pragma once

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "ui/kit/localization_scope.h"
#include "ui/domain/text_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// The language a screen test runs in; main() runs every test once per language.
inline QString &screenLanguage()
{
    static QString language = QStringLiteral("de");
    return language;
}

inline const AppLocalizations &texts()
{
    // Each language is looked up once and kept until the program ends, so a reference from texts()
    // stays valid after the language changes.
    static std::map<QString, std::unique_ptr<AppLocalizations>> loaded;
    std::unique_ptr<AppLocalizations> &slot = loaded[screenLanguage()];
    if (!slot)
        slot = lookupAppLocalizations(screenLanguage());
    return *slot;
}

inline const QString testTerms = QStringLiteral("customer-2026-11-27.1");

// A window in the test's language holding one screen over the fake backend.
template<typename Screen>
struct ScreenFixture
{
    // Declared before the window, so it is built first and destroyed after the widgets.
    ControllerFixture f;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Screen *screen = nullptr;

    // Only the language part of the locale varies: "de" gives "de_DE" and "en" gives "en_DE".
    explicit ScreenFixture(BackendKind kind = BackendKind::code, std::optional<QString> terms = testTerms)
        : f(kind, screenLanguage() + QStringLiteral("_DE"), std::move(terms))
    {
    }

    template<typename... Args>
    Screen *open(Args &&...args)
    {
        // Must come before the screen is built, so the window already carries its language when
        // the Screen constructor runs.
        LocalizationScope::install(window.get(), screenLanguage());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the parent and owns the screen, so the screen pointer is good only as long
        // as the window.
        screen = new Screen(std::forward<Args>(args)..., window.get());
        layout->addWidget(screen);
        window->resize(500, 660);
        window->show();
        QApplication::processEvents();
        return screen;
    }

    ~ScreenFixture() { window.reset(); }

    // The shown widget with the identifier (pages being replaced may still hold hidden ones).
    template<typename W = QWidget>
    W *find(const QString &id) const
    {
        // The first hidden match is returned only when no match is visible, so a result that isn't
        // null doesn't prove visibility. That is why shows() checks again.
        W *fallback = nullptr;
        for (W *candidate : window->findChildren<W *>(id)) {
            if (candidate->isVisible())
                return candidate;
            if (!fallback)
                fallback = candidate;
        }
        return fallback;
    }

    bool shows(const QString &id) const
    {
        QWidget *w = find(id);
        return w && w->isVisible();
    }

    // Whether a visible label shows exactly this text.
    bool showsText(const QString &text) const
    {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }

    // A failed check returns from this method only, so the calling test function carries on.
    void click(const QString &id)
    {
        auto *button = find<QAbstractButton>(id);
        QVERIFY2(button, qPrintable(id));
        QVERIFY2(button->isEnabled(), qPrintable(id + QStringLiteral(" is disabled")));
        button->click();
        QApplication::processEvents();
    }

    // Replaces the whole content through key events, so the field's input handling runs as it does
    // for a user.
    void type(const QString &id, const QString &text)
    {
        auto *field = find<QLineEdit>(id);
        QVERIFY2(field, qPrintable(id));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QApplication::processEvents();
    }
};

// Runs the test object once per language.
#define SCREEN_TEST_MAIN(TestObject, ...)                                                                    \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QApplication app(argc, argv);                                                                        \
        int status = 0;                                                                                      \
        for (const char *language : {__VA_ARGS__}) {                                                         \
            screenLanguage() = QString::fromLatin1(language);                                                \
            TestObject test;                                                                                 \
            status |= QTest::qExec(&test, argc, argv);                                                       \
        }                                                                                                    \
        return status;                                                                                       \
    }

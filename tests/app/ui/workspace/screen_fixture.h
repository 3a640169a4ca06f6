#pragma once

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/navigator.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/workspace/workspace_screen.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

// The main screen in a window of its own, over the fake backend in virtual time.
struct ScreenFixture
{
    ControllerFixture app;
    OvraUser user;
    QWidget window;
    Navigator *navigator = nullptr;
    WorkspaceScreen *screen = nullptr;

    explicit ScreenFixture(const QString &language, IncomingInbox *inbox = nullptr,
                           CaptureServiceFactory factory = {}, bool signIn = true)
    {
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
        if (signIn)
            user = app.startSignedIn();
        LocalizationScope::install(&window, language);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        screen = new WorkspaceScreen(*app.controller, inbox, std::move(factory), nullptr, &app.clock);
        navigator->setHome(screen);
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();
    }

    const AppLocalizations &texts() const { return AppLocalizations::of(screen); }

    template<typename T = QWidget>
    T *find(const QString &id) const
    {
        // The visible one of equally named widgets (the rail's and the bar's tabs).
        const QList<T *> all = window.findChildren<T *>(id);
        for (T *w : all)
            if (w->isVisibleTo(&window))
                return w;
        return all.isEmpty() ? nullptr : all.first();
    }

    // The document on the fake server and in the loaded list.
    OvraDocument addDocument(const QString &title, const QString &category = QStringLiteral("finance"))
    {
        OvraDocument d;
        d.title = title;
        d.category = category;
        d.status = QStringLiteral("ready");
        const OvraDocument stored = app.backend->addDocument(user.id, d);
        stand_in::await(app.controller->reload());
        QCoreApplication::processEvents();
        return stored;
    }
};

// The menu that popped up, once it is there (waits up to two seconds).
inline QMenu *openPopup()
{
    for (int i = 0; i < 100; ++i) {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            return menu;
        QTest::qWait(20);
    }
    return nullptr;
}

// Languages the screen tests run in: German and Arabic (right to left).
inline int runInLanguages(int argc, char **argv, const std::function<QObject *(const QString &)> &make)
{
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    int failures = 0;
    for (const QString &language : {QStringLiteral("de"), QStringLiteral("ar")}) {
        std::unique_ptr<QObject> test(make(language));
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}

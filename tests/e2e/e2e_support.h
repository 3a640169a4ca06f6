// What the end-to-end tests share: the real host window running the program's entry and the
// hands of the person in front of it (finding widgets by their identifiers, clicking, typing,
// choosing in menus: E2eHands), and the development server as its own process with the program
// started against it, dropping files and signing in (E2eDriver). A test class derives from
// QObject and one of them; failed steps leave a screenshot.
#pragma once

#include "app_controller.h"
#include "host/host_window.h"
#include "main.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/files/document_file_output.h"
#include "services/file_dialogs.h"
#include "services/preferences.h"
#include "ui/root/ovra_app.h"
#include "support/built_paths.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

// The person's save dialog: the file goes into the folder under the name offered.
inline QCoro::Task<std::optional<QString>> saveInFolder(QString folder, QByteArray bytes, QString name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QString error;
    if (!writeFileCommitted(path, bytes, &error))
        throw std::runtime_error(error.toStdString());
    co_return path;
}

inline SaveBytesDialog savingInto(const QString &folder)
{
    return [folder](QByteArray bytes, QString name, std::optional<QString>) {
        return saveInFolder(folder, std::move(bytes), std::move(name));
    };
}

// The system's save dialog as the person answers it: the name offered, in the folder.
class FolderSaveFileDialog final : public SaveFileDialog
{
public:
    explicit FolderSaveFileDialog(QString folder) : folder(std::move(folder)) {}
    QCoro::Task<std::optional<QString>> chooseSavePath(QString suggestedName, QString) override
    {
        offered << suggestedName;
        co_return folder + QLatin1Char('/') + suggestedName;
    }
    QString folder;
    QStringList offered;
};

// The person's hands on the program's window: finding widgets by their identifiers, clicking,
// ticking, typing. Also for the program run as a process of its own, which has no server.
class E2eHands
{
public:
    std::unique_ptr<HostWindow> window;
    QPointer<OvraApp> root;
    // Whether the root view wore a style sheet of its own as the program handed it to its window.
    bool rootDressedBeforeWindow = false;
    // The host's channels of the next window: the program's own unless a test replaces one.
    HostWindow::Channels channels = HostWindow::systemChannels();

    // The program ends as the host's does: its event loop ends, so what waits for that hears it
    // (the network client aborts the requests in flight); then the window goes and the calls to
    // the host it leaves are answered with nothing. No work is left waiting past the end.
    ~E2eHands()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        window.reset();
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::sendPostedEvents();
    }

    // A new host window running the program's entry with the start, as the host starts it; root
    // follows the root view it shows.
    void openWindow(AppStart start)
    {
        window.reset();
        window = std::make_unique<HostWindow>(channels);
        auto shared = std::make_shared<AppStart>(std::move(start));
        QPointer<OvraApp> *seen = &root;
        bool *dressed = &rootDressedBeforeWindow;
        window->start({}, [shared, seen, dressed](QStringList, std::function<void(QWidget *)> setRootView) {
            return appMainWith(std::move(*shared), [setRootView, seen, dressed](QWidget *view) {
                *seen = qobject_cast<OvraApp *>(view);
                *dressed = !view->styleSheet().isEmpty();
                setRootView(view);
            });
        });
    }

    template<typename W = QWidget>
    W *find(const QString &id) const
    {
        if (!window)
            return nullptr;
        for (W *candidate : window->findChildren<W *>(id))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }

    template<typename W = QWidget>
    W *findPrefix(const QString &prefix) const
    {
        if (!window)
            return nullptr;
        for (W *candidate : window->findChildren<W *>())
            if (candidate->isVisible() && candidate->objectName().startsWith(prefix))
                return candidate;
        return nullptr;
    }

    // A visible row of a kept deadline ("row-" and the deadline's identifier).
    QWidget *deadlineRow() const
    {
        static const QRegularExpression rowId(QStringLiteral("^row-(?!open-|menu)"));
        if (!window)
            return nullptr;
        for (QWidget *w : window->findChildren<QWidget *>(rowId))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    // The enabled "remember" button of a visible deadline suggestion.
    QAbstractButton *rememberButton() const
    {
        if (!window)
            return nullptr;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->isEnabled() && b->objectName().startsWith(u"suggestion-")
                && b->objectName().endsWith(u"-remember"))
                return b;
        return nullptr;
    }

    bool click(const QString &id)
    {
        if (!QTest::
                qWaitFor([&] { return find<QAbstractButton>(id) && find<QAbstractButton>(id)->isEnabled(); },
                         10000))
            return false;
        find<QAbstractButton>(id)->click();
        return true;
    }

    // Waits until the filed card on show is the one whose title holds part. A ready card still on
    // show from an earlier upload stays until it is closed (a newer one waits behind it), so
    // another card on show is closed meanwhile.
    bool filedCardOf(const QString &part, int timeout = 20000)
    {
        return QTest::qWaitFor(
            [&] {
                auto *title = find<QAbstractButton>(QStringLiteral("filed-card-title"));
                if (title && title->text().contains(part))
                    return true;
                auto *close = find<QAbstractButton>(QStringLiteral("filed-card-close"));
                if (title && title->isVisible() && close && close->isVisible() && close->isEnabled())
                    close->click();
                return false;
            },
            timeout);
    }

    // Ticks the box once the page has settled.
    bool tick(const QString &id)
    {
        return QTest::qWaitFor(
            [&] {
                QCheckBox *box = find<QCheckBox>(id);
                if (box && box->isEnabled() && !box->isChecked())
                    box->click();
                return box && box->isChecked();
            },
            10000);
    }

    bool type(const QString &id, const QString &text)
    {
        if (!QTest::qWaitFor([&] { return find<QLineEdit>(id) != nullptr; }, 10000))
            return false;
        QLineEdit *field = find<QLineEdit>(id);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        return true;
    }

    // Chooses the entry of the open menu with a click on it, as the mouse does.
    bool choose(const QString &menuId, const QString &entryId)
    {
        QAction *entry = nullptr;
        QMenu *menu = nullptr;
        const bool open = QTest::qWaitFor(
            [&] {
                menu = find<QMenu>(menuId);
                entry = nullptr;
                // A menu shows actions that others may own: its entries, not its children.
                for (QAction *action : menu ? menu->actions() : QList<QAction *>())
                    if (action->objectName() == entryId)
                        entry = action;
                return entry && entry->isEnabled() && !menu->actionGeometry(entry).isEmpty();
            },
            10000);
        if (!open)
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        return QTest::qWaitFor([&] { return !find<QMenu>(menuId); }, 10000);
    }

    // Whether a visible label inside the widget reads exactly the text, or holds it in a line.
    static bool labelIn(QWidget *widget, const QString &text)
    {
        if (!widget)
            return false;
        for (QLabel *label : widget->findChildren<QLabel *>())
            if (label->isVisible() && (label->text() == text || label->text().contains(text)))
                return true;
        return false;
    }

    // From the onboarding's first screen into the sample workspace, its list filled.
    void enterSampleWorkspace()
    {
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("onboarding-demo")), 15000);
        find<QAbstractButton>(QStringLiteral("onboarding-demo"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find<QListView>(QStringLiteral("document-list")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QListView>(QStringLiteral("document-list"))->model()->rowCount() > 0,
                                 10000);
    }

    // Opens the first document by the keyboard: the list takes the focus, Enter opens its row.
    void openFirstDocument()
    {
        auto *list = find<QListView>(QStringLiteral("document-list"));
        QVERIFY(list);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(0, 0));
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
    }
};

// The development server as its own process and the real host window running the program's
// entry against it.
class E2eDriver : public E2eHands
{
public:
    QTemporaryDir folder;
    QProcess server;
    QStringList serverLines;
    QUrl serverUrl;
    QString caFile;

    // Starts the development server and trusts its CA in this process, as a development build does;
    // later, by trustServerCa(), when told (Qt's TLS backend is then first used by the program).
    void startServer(int stepMs, bool trustNow = true)
    {
        QVERIFY(folder.isValid());
        server.setProgram(builtPath(Built::devServer));
        server.setArguments({QStringLiteral("--data"), folder.filePath(QStringLiteral("server")),
                             QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--step-ms"),
                             QString::number(stepMs)});
        server.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&server, &QProcess::readyReadStandardOutput, &server, [this] {
            while (server.canReadLine())
                serverLines << QString::fromUtf8(server.readLine()).trimmed();
        });
        server.start();
        QVERIFY(server.waitForStarted(5000));
        static const QRegularExpression listening(QStringLiteral("^Listening on (https://\\S+)$"));
        static const QRegularExpression ca(QStringLiteral("^CA certificate: (.+)$"));
        QTRY_VERIFY_WITH_TIMEOUT(serverLines.filter(QStringLiteral("CA certificate:")).size() == 1, 10000);
        for (const QString &line : std::as_const(serverLines)) {
            if (const auto m = listening.match(line); m.hasMatch())
                serverUrl = QUrl(m.captured(1));
            if (const auto m = ca.match(line); m.hasMatch())
                caFile = m.captured(1);
        }
        QVERIFY(serverUrl.isValid());
        if (trustNow)
            trustServerCa();
    }

    void trustServerCa()
    {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(caFile));
        QSslConfiguration::setDefaultConfiguration(ssl);
    }

    void stopServer()
    {
        window.reset();
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }

    // For the cleanup of a failed step: a screenshot of the window and what the server said.
    void reportFailure(const char *step) const
    {
        if (!window)
            return;
        const QString shot =
            QDir::current().filePath(QStringLiteral("e2e-%1.png").arg(QString::fromLatin1(step)));
        window->grab().save(shot);
        qWarning("screenshot of the failed step: %s", qPrintable(shot));
        qWarning("server said:\n%s", qPrintable(serverLines.join(u'\n')));
    }

    std::optional<QString> codeFor(const QString &email) const
    {
        const QString prefix = QStringLiteral("Sign-in code for %1: ").arg(email);
        for (auto it = serverLines.crbegin(); it != serverLines.crend(); ++it)
            if (it->startsWith(prefix))
                return it->mid(prefix.size()).trimmed();
        return std::nullopt;
    }

    // The program as the host starts it, in German unless told, its data in the folder's
    // dataFolder. The backend's client lives as long as the process (as in the program), so a
    // second start signed in is no restart of the program.
    void startProgram(bool onboarded, const QString &terms, std::optional<QUrl> backend = std::nullopt,
                      const QString &language = QStringLiteral("de"),
                      const QString &dataFolder = QStringLiteral("app"))
    {
        const QString origin = backend.value_or(serverUrl).toString();
        const BuildSettings settings{origin, QStringLiteral("vorlind-dev-publishable-key"), origin, terms};
        AppStart start;
        start.plan = StartupPlan::decide(settings);
        QVERIFY2(start.plan->problems().isEmpty(), qPrintable(start.plan->problems().join(u',')));
        start.services.sessionStore = std::make_unique<platform::MemorySecureStore>();
        start.services.secureStore = std::make_shared<platform::MemorySecureStore>();
        auto preferences = std::make_unique<MemoryPreferences>();
        preferences->values.insert(QStringLiteral("onboarded"), onboarded);
        preferences->values.insert(QStringLiteral("locale"), language);
        start.services.preferences = std::move(preferences);
        start.services.applicationDataDirectory = folder.filePath(dataFolder);
        start.services.systemLanguage = language == u"de" ? QStringLiteral("de_DE") : language;

        openWindow(std::move(start));
        QTRY_VERIFY_WITH_TIMEOUT(root, 10000);
    }

    // Signs in on the sign-in page with the code the server printed, giving the consents on the way.
    void signIn(const QString &email)
    {
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 15000);
        QVERIFY(type(QStringLiteral("auth-email"), email));
        QVERIFY(click(QStringLiteral("auth-submit")));
        QVERIFY(tick(QStringLiteral("auth-terms")));
        QVERIFY(tick(QStringLiteral("health-consent")));
        QVERIFY(click(QStringLiteral("auth-submit")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-code")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(codeFor(email), 10000);
        QVERIFY(type(QStringLiteral("auth-code"), *codeFor(email)));
        QVERIFY(click(QStringLiteral("auth-submit")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 20000);
        QCOMPARE(root->controller().session().user()->email, email);
    }

    // Drops the files on the window as the desktop would.
    bool drop(const QStringList &paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        QWidget *target = window.get();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    // The visible card of a filed document ("filed-card-" and the server's identifier).
    QWidget *filedCard() const
    {
        static const QRegularExpression cardId(
            QStringLiteral("^filed-card-([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})$"));
        if (!window)
            return nullptr;
        for (QWidget *w : window->findChildren<QWidget *>(cardId))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    static QString filedDocumentId(const QWidget *card)
    {
        return card ? card->objectName().mid(QStringLiteral("filed-card-").size()) : QString();
    }
};

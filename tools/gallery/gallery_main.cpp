// gallery --lang ar --size 1280x720 --out DIR [STATE...]   renders states to DIR/<state>.<lang>.png
// gallery --list                                            lists the states
#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "host/host_window.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/platform_prefs.h"
#include "ui/root/ovra_app.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryFile>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

std::map<QString, GalleryState> &registry()
{
    static std::map<QString, GalleryState> states;
    return states;
}

void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (timer.elapsed() < milliseconds);
}

// The window, with every other visible window of the program (dialogs, menus) drawn over it
// where it lies; a dialog on a scrim, a menu or a tool tip without one, as they show.
QImage capture(QWidget *frame)
{
    QImage image = frame->grab().toImage();
    QPainter painter(&image);
    bool scrim = false;
    QList<QWidget *> tops;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != frame && top->isVisible() && top->width() > 1)
            tops.append(top);
    }
    // Dialogs first, popups over them.
    std::stable_sort(tops.begin(), tops.end(), [](QWidget *a, QWidget *b) {
        return !(a->windowType() == Qt::Popup || a->windowType() == Qt::ToolTip)
               && (b->windowType() == Qt::Popup || b->windowType() == Qt::ToolTip);
    });
    for (QWidget *top : std::as_const(tops)) {
        const bool popup = top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip;
        if (!scrim && !popup) {
            painter.fillRect(image.rect(), QColor(0, 0, 0, 0x52));
            scrim = true;
        }
        const QPixmap shot = top->grab();
        QPoint at = frame->mapFromGlobal(top->pos());
        if (!image.rect().contains(QRect(at, shot.size() / shot.devicePixelRatio())))
            at = QPoint((image.width() - shot.width()) / 2, (image.height() - shot.height()) / 2);
        painter.drawPixmap(at, shot);
    }
    return image;
}

// The theme rings a control the keyboard focused, and counts a focus the program moves after a
// key as the keyboard's: the states typed into before would ring the next state's first button.
// A click that reaches no control ends that memory, so every state starts as after a click.
void forgetKeys()
{
    QWidget blank;
    const QPointF at(0, 0);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&blank, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&blank, &release);
}

int render(const GalleryState &state, const QString &language, QSize size, const QDir &out)
{
    forgetKeys();
    // The program's own window, at the screen's origin and as large as the screen, so that
    // dialogs are placed over it as over the real one.
    auto *frame = new HostWindow;
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->setMinimumSize(0, 0); // any --size, also below the program's smallest window
    frame->move(0, 0);
    frame->resize(size);
    // A root view with its language, as the program's: pages that are not a root of their own
    // lie in it; dialogs, parented to the window, find its language from there.
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("gallery-root"));
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    LocalizationScope::install(root, language);
    frame->setChildContent(root);
    int status = 0;
    {
        GalleryContext context(language, size, frame);
        try {
            if (QWidget *page = state.build(context)) {
                // A root view of the program replaces the stand-in root, as the program shows it.
                if (qobject_cast<OvraApp *>(page))
                    frame->setChildContent(page);
                else
                    layout->addWidget(page);
            }
            // The pointer stays off the window, so no state shows a hovered control by chance.
            QCursor::setPos(size.width() + 200, size.height() + 200);
            frame->show();
            spin(50);
            for (const auto &step : context.takeSteps()) {
                step();
                spin(50);
            }
            spin(100);
            const QString file = out.filePath(state.name + u'.' + language + QStringLiteral(".png"));
            if (!capture(frame).save(file)) {
                QTextStream(stderr) << "could not write " << file << '\n';
                status = 1;
            } else {
                QTextStream(stdout) << file << '\n';
            }
        } catch (const std::exception &error) {
            QTextStream(stderr) << state.name << ": " << error.what() << '\n';
            status = 1;
        }
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != frame)
                top->hide();
        }
        delete frame;
        spin(10);
    }
    return status;
}

// The offscreen platform's one screen, as large as the window (its default is 800x600, which
// moved dialogs of a larger window). Written before Qt starts; empty when the size is unusable.
QByteArray offscreenScreenOf(int argc, char **argv, QTemporaryFile &config)
{
    QSize size(1280, 720);
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--size") == 0) {
            const QList<QByteArray> parts = QByteArray(argv[i + 1]).split('x');
            if (parts.size() == 2)
                size = QSize(parts[0].toInt(), parts[1].toInt());
        }
    }
    if (size.width() < 100 || size.height() < 100 || !config.open())
        return {};
    QJsonObject screen{{QStringLiteral("name"), QStringLiteral("gallery")},
                       {QStringLiteral("x"), 0},
                       {QStringLiteral("y"), 0},
                       {QStringLiteral("width"), size.width()},
                       {QStringLiteral("height"), size.height()},
                       {QStringLiteral("logicalDpi"), 96},
                       {QStringLiteral("logicalBaseDpi"), 96},
                       {QStringLiteral("dpr"), 1}};
    config.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), QJsonArray{screen}}}).toJson());
    config.flush();
    return QFile::encodeName(config.fileName());
}

} // namespace

OvraApp *programRoot(ControllerFixture &sample)
{
    if (!sample.controller->session().onboarded())
        stand_in::await(sample.controller->session().completeOnboarding());
    if (const std::optional<OvraUser> user = sample.controller->session().user();
        user && (!user->healthConsentVersion || !user->termsVersion)) {
        if (FakeAccount *account = sample.backend->account(user->id)) {
            account->user.healthConsentVersion = QStringLiteral("e1-2026-11-26");
            account->user.termsVersion = QStringLiteral("customer-2026-11-27.1");
            stand_in::await(sample.controller->session().refreshAccount());
        }
    }
    return new OvraApp(*sample.controller, nullptr);
}

GalleryContext::GalleryContext(QString language, QSize size, QWidget *window)
    : lang(std::move(language)), windowSize(size), frame(window)
{
}

GalleryContext::~GalleryContext() = default;

ControllerFixture &GalleryContext::sample()
{
    if (!fixture) {
        fixture = std::make_unique<ControllerFixture>(BackendKind::code, lang);
        fixture->preferences.values.insert(QStringLiteral("locale"), lang);
    }
    return *fixture;
}

ControllerFixture &GalleryContext::keep(std::unique_ptr<ControllerFixture> sample)
{
    kept.push_back(std::move(sample));
    return *kept.back();
}

void GalleryContext::settle(std::chrono::milliseconds virtualTime)
{
    spin(20);
    if (fixture && virtualTime.count() > 0)
        fixture->clock.advance(virtualTime);
    spin(20);
}

QList<GalleryState> galleryStates()
{
    QList<GalleryState> states;
    for (const auto &[name, state] : registry())
        states.append(state);
    return states;
}

void registerGalleryState(GalleryState state)
{
    const QString name = state.name;
    registry().insert_or_assign(name, std::move(state));
}

int main(int argc, char **argv)
{
    QTemporaryFile screenConfig(QDir::tempPath() + QStringLiteral("/vorlind-gallery-XXXXXX.json"));
    const QByteArray configPath = offscreenScreenOf(argc, argv, screenConfig);
    qputenv("QT_QPA_PLATFORM",
            configPath.isEmpty() ? QByteArray("offscreen") : "offscreen:configfile=" + configPath);
    // The system language as well, for the screens that follow it (the configuration error
    // screen): read before Qt starts.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--lang") == 0) {
            const QByteArray locale = QByteArray(argv[i + 1]) + ".UTF-8";
            qputenv("LC_ALL", locale);
            qputenv("LANG", locale);
            qputenv("LANGUAGE", argv[i + 1]);
        }
    }
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Vorlind gallery"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders screen states to PNG files."));
    parser.addHelpOption();
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("Lists the states."));
    const QCommandLineOption lang(QStringLiteral("lang"),
                                  QStringLiteral("Interface language (de, en, ar, ...)."),
                                  QStringLiteral("code"), QStringLiteral("de"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size, WIDTHxHEIGHT."),
                                  QStringLiteral("size"), QStringLiteral("1280x720"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the PNG files."),
                                 QStringLiteral("dir"), QStringLiteral("gallery-out"));
    parser.addOptions({list, lang, size, out});
    parser.addPositionalArgument(QStringLiteral("state"), QStringLiteral("States to render (default: all)."),
                                 QStringLiteral("[STATE...]"));
    parser.process(application);

    const QList<GalleryState> states = galleryStates();
    if (parser.isSet(list)) {
        QTextStream stdoutStream(stdout);
        for (const GalleryState &state : states)
            stdoutStream << state.name << "\t" << state.description << '\n';
        return 0;
    }

    const QString language = parser.value(lang);
    if (!AppController::supportedLanguageCodes().contains(language)) {
        QTextStream(stderr) << "unknown language " << language << '\n';
        return 2;
    }
    const QStringList parts = parser.value(size).split(u'x');
    const QSize windowSize(parts.value(0).toInt(), parts.value(1).toInt());
    if (parts.size() != 2 || windowSize.width() < 100 || windowSize.height() < 100) {
        QTextStream(stderr) << "size must be WIDTHxHEIGHT, such as 1280x720\n";
        return 2;
    }
    QDir outDir(parser.value(out));
    if (!outDir.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << outDir.path() << '\n';
        return 2;
    }

    ovraTheme().apply(application);
    PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));

    QList<GalleryState> chosen;
    const QStringList wanted = parser.positionalArguments();
    if (wanted.isEmpty()) {
        chosen = states;
    } else {
        for (const QString &name : wanted) {
            auto found = std::find_if(states.begin(), states.end(),
                                      [&name](const GalleryState &s) { return s.name == name; });
            if (found == states.end()) {
                QTextStream(stderr) << "unknown state " << name << " (see --list)\n";
                return 2;
            }
            chosen.append(*found);
        }
    }
    int status = 0;
    for (const GalleryState &state : chosen)
        status |= render(state, language, windowSize, outDir);
    return status;
}

#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

struct ControllerFixture;
class OvraApp;
class QWidget;

// The program's root view over the sample controller, routed as the program routes it:
// onboarding done and the signed-in user's consents given first, so that it opens on the main
// screen. Pages, sheets and dialogs shown over it sit where the program puts them.
OvraApp *programRoot(ControllerFixture &sample);

// What a state's builder gets: the language and size asked for, the window the state is shown
// in, and sample application state over the tests' fake backend (made on first use).
class GalleryContext
{
public:
    GalleryContext(QString language, QSize size, QWidget *window);
    ~GalleryContext();

    const QString &language() const { return lang; }
    QSize size() const { return windowSize; }
    // The program's host window (already sized and themed; the root view inside it holds the
    // language, and dialogs parented to the window find it as in the program). A builder returns
    // the page to put in it, or fills it itself and returns nullptr.
    QWidget *window() const { return frame; }

    // The controller over a fake code backend in virtual time, in the chosen language.
    ControllerFixture &sample();
    // A sample of the state's own kind, ended (and its folder removed) with the context.
    ControllerFixture &keep(std::unique_ptr<ControllerFixture> sample);
    // Runs after the page is shown and laid out (to open a sheet or a dialog).
    void afterShown(std::function<void()> step) { steps.append(std::move(step)); }
    // Lets the event loop and the sample's virtual clock run for a while.
    void settle(std::chrono::milliseconds virtualTime = std::chrono::milliseconds(0));

    QList<std::function<void()>> takeSteps() { return std::exchange(steps, {}); }

private:
    QString lang;
    QSize windowSize;
    QWidget *frame;
    std::unique_ptr<ControllerFixture> fixture;
    std::vector<std::unique_ptr<ControllerFixture>> kept;
    QList<std::function<void()>> steps;
};

using GalleryBuilder = std::function<QWidget *(GalleryContext &context)>;

struct GalleryState
{
    QString name; // kebab-case, unique, such as "root-progress"
    QString description; // one line for --list
    GalleryBuilder build;
};

// Every state registered so far, sorted by name.
QList<GalleryState> galleryStates();
void registerGalleryState(GalleryState state);

// Registers a state at start-up: one static object per state, in the file of its screen's area.
struct GalleryRegistrar
{
    GalleryRegistrar(const char *name, const char *description, GalleryBuilder build)
    {
        registerGalleryState({QString::fromUtf8(name), QString::fromUtf8(description), std::move(build)});
    }
};

#define GALLERY_CONCAT_INNER(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_INNER(a, b)
// GALLERY_STATE("root-progress", "the progress page") { return new QWidget; }
#define GALLERY_STATE(name, description)                                                                     \
    static QWidget *GALLERY_CONCAT(galleryBuild_, __LINE__)(GalleryContext & context);                       \
    static const GalleryRegistrar GALLERY_CONCAT(galleryRegistrar_,                                          \
                                                 __LINE__)(name, description,                                \
                                                           &GALLERY_CONCAT(galleryBuild_, __LINE__));        \
    static QWidget *GALLERY_CONCAT(galleryBuild_, __LINE__)([[maybe_unused]] GalleryContext & context)

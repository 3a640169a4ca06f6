#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// The one top-level window of the program: it runs the application's entry and shows the
// application's root view as its content.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr QPoint initialOrigin{10, 10};
    static constexpr QSize initialSize{1280, 720};
    static constexpr QSize minimumContentSize{500, 660};

    // The application's entry: arguments, then the function that receives the root view.
    using Entry = std::function<QCoro::Task<void>(QStringList, std::function<void(QWidget *)>)>;

    explicit HostWindow(QWidget *parent = nullptr);
    ~HostWindow() override;

    // Runs the entry with the arguments; the window is shown once the root view exists.
    void start(QStringList arguments, Entry entry);

    // Puts the view into the window (the window owns it), fills the window with it and gives it
    // the keyboard focus.
    void setChildContent(QWidget *view);
    QWidget *childContent() const { return content; }

signals:
    // The application's entry failed before it produced a root view.
    void startFailed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QCoro::Task<void> run(QStringList arguments, Entry entry);
    void destroyContent();

    // The incoming-files and speech channels of the host come with file intake and read-aloud.
    // They are torn down first, in this order, before the view.
    std::unique_ptr<QObject> incomingFilesHandler;
    std::unique_ptr<QObject> speechHandler;
    QPointer<QWidget> content;
};

// The program's command-line arguments without the program name, in order.
QStringList commandLineArguments(const QStringList &processArguments);

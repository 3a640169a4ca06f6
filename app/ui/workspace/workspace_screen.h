#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class AppController;
class CaptureService;
class IncomingInbox;
class QLabel;

// Makes the capture service of one add action or intake.
using CaptureServiceFactory = std::function<std::unique_ptr<CaptureService>()>;

// The main screen of a signed-in user or of the sample workspace. For now a plain page.
class WorkspaceScreen : public QWidget
{
    Q_OBJECT
public:
    WorkspaceScreen(AppController &controller, IncomingInbox *inbox,
                    CaptureServiceFactory captureFactory, QWidget *parent = nullptr);

private:
    void refresh();

    AppController &controller;
    IncomingInbox *inbox;
    CaptureServiceFactory captureFactory;
    QLabel *title = nullptr;
};

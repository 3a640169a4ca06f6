#pragma once

#include "platform/channels/method_channel.h"
#include "models/upload_limits.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMimeData;

// The host's end of the incoming-files channel. Files dropped anywhere on the window, and files
// or pictures on the clipboard, are copied into a temporary inbox folder of this process; the
// application gets their paths and asks for each copy to be discarded once it has read it.
//
// The window creates it with the host's end of the process messenger
// (platform::BinaryMessenger::hostInstance()) after its content is in place, and deletes it
// before anything else when it closes: its destructor removes this process's inbox folder.
class IncomingFilesHandler : public QObject
{
    Q_OBJECT

public:
    // Largest file a drop copies; the clipboard uses the limit the application passes.
    static constexpr quint64 dropLimit = upload_limits::maxFileBytes;

    struct Environment
    {
        // Folder that holds one folder per host process. Empty: the user's private default
        // ($XDG_RUNTIME_DIR, else the temporary folder with the user id in its name).
        QString inboxRoot;
        quint32 processId = 0;
        // Whether a host process whose folder was found still runs.
        std::function<bool(quint32)> processRunning;
        // Local time, for the names of pasted pictures.
        std::function<QDateTime()> now;

        static Environment system();
    };

    IncomingFilesHandler(platform::BinaryMessenger *messenger, QWidget *window,
                         Environment environment = Environment::system());
    ~IncomingFilesHandler() override;

    // This process's folder (no trailing separator); empty when the inbox root is not usable.
    QString processFolder() const { return m_processFolder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleMethodCall(const platform::MethodCall &call, const platform::MethodResult &result);
    void handleDrop(const QStringList &paths);
    platform::EncodableList importFileList(const QStringList &paths, quint64 limit);
    platform::EncodableValue importFile(const QString &source, quint64 limit);
    platform::EncodableList readClipboard(quint64 limit);
    platform::EncodableValue savePngBytes(const QByteArray &png, quint64 limit);
    void discard(const platform::EncodableValue &arguments);
    void sweepStaleSessions();
    QString newFileFolder();
    QString clipboardImageName() const;

    platform::MethodChannel m_channel;
    QPointer<QWidget> m_window;
    Environment m_environment;
    QString m_inboxRoot;
    QString m_processFolder;
    platform::EncodableList m_pendingFiles;
    bool m_appReady = false;
};

// Pieces that differ between operating systems.
namespace incoming_files {

enum class CopyOutcome { Copied, NotAFile, TooLarge, Failed };

// The last path component, with separators and control characters removed; "Vorlind" when
// nothing usable is left.
QString fileNameOf(const QString &path);
// The user's private default for the inbox root (not yet created).
QString defaultInboxRoot();
// Creates the folder when missing (only the user may enter it) and checks that it is a real
// folder, not a link, owned by the user.
bool ensurePrivateFolder(const QString &path);
// Makes a new folder that must not exist yet.
bool makeNewFolder(const QString &path);
// Copies a regular file (no links followed, no pipes or devices) of at most limit bytes to
// destination, which must not exist yet. newFolder is called only once the source passed its
// checks and answers the destination folder, or an empty string when it cannot make one.
CopyOutcome copyRegularFile(const QString &source, quint64 limit, const std::function<QString()> &newFolder,
                            const QString &name, QString *destination);
// Writes bytes to a new file.
bool writeNewFile(const QString &path, const QByteArray &bytes);
// Whether path is a regular file (a link does not count).
bool isRegularFile(const QString &path);
// Deletes a folder with everything in it; links inside are removed, never followed.
void deleteTree(const QString &folder);
quint32 currentProcessId();
bool processRunning(quint32 pid);
Qt::CaseSensitivity pathCase();

} // namespace incoming_files

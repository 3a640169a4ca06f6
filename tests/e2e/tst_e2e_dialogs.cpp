// Every dialog, sheet and menu the screens open, opened in the real window as a person opens
// them, in English, German and Arabic: none may abort, leave a label or button without text and
// name, keep an English text in another language, lie in the wrong direction, or be built
// without finding its language. The tables behind openings() list what the walk reaches, one per
// group of dialogs: a new dialog is added to its group's.
#include "e2e_support.h"
#include "support/letter_pdf.h"
#include "support/stand_in/await.h"
#include "support/test_data.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/localization_scope.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/document_kit/delete_confirm_dialog.h"
#include "ui/root/ovra_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

const QString terms = QStringLiteral("customer-2026-11-27.1");

// A catalogue's texts as patterns: a placeholder stands for any text. Only texts with enough
// letters of their own count, so that "{1} / {2}" matches nothing in particular.
QList<QRegularExpression> cataloguePatterns(const QString &language)
{
    QFile file(testDataPath(QStringLiteral("../../app/l10n/catalog/%1.json").arg(language)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    std::function<void(const QJsonValue &)> collect = [&](const QJsonValue &value) {
        if (value.isString())
            texts << value.toString();
        else if (value.isObject())
            for (const QJsonValue &inner : value.toObject())
                collect(inner);
    };
    collect(QJsonDocument::fromJson(file.readAll()).object());
    static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
    QList<QRegularExpression> patterns;
    for (const QString &text : texts) {
        QString literal = text;
        literal.remove(placeholder);
        if (std::count_if(literal.cbegin(), literal.cend(), [](QChar c) { return c.isLetter(); }) < 3)
            continue;
        QStringList parts = text.split(placeholder);
        for (QString &part : parts)
            part = QRegularExpression::escape(part);
        patterns << QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".+"))),
                                       QRegularExpression::DotMatchesEverythingOption);
    }
    return patterns;
}

QString id(const char *name)
{
    return QString::fromLatin1(name);
}

bool matchesAny(const QList<QRegularExpression> &patterns, const QString &text)
{
    return std::any_of(patterns.cbegin(), patterns.cend(),
                       [&text](const QRegularExpression &p) { return p.match(text).hasMatch(); });
}

} // namespace

class TestE2eDialogs : public QObject, public E2eDriver
{
    Q_OBJECT

    // What a person opens, from where, and the object name of what then appears (a dialog or a
    // menu, which are windows of their own, or a sheet's content inside the window).
    struct Opening
    {
        QString name;
        QString shows;
        std::function<bool()> open;
        // What the person then does to leave the account as it was; empty: closes it.
        std::function<bool()> leave = {};
    };

    QString language;
    QString documentId;
    bool signedIn = false;
    bool hasFolder = false;
    QString otherLanguage = QStringLiteral("en");
    QList<QRegularExpression> otherTexts;
    QList<QRegularExpression> ownTexts;

    // ---- finding and pressing what the person sees

    QWidget *visibleNamed(const QString &id) const
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (top->objectName() == id)
                return top;
            for (QWidget *w : top->findChildren<QWidget *>(id))
                if (w->isVisible())
                    return w;
        }
        return nullptr;
    }

    // Presses the control as a mouse would, once it is there and enabled.
    bool press(const QString &id)
    {
        if (!QTest::qWaitFor(
                [&] {
                    QWidget *w = visibleNamed(id);
                    return w && w->isEnabled();
                },
                10000)) {
            qWarning("not there to press: %s", qPrintable(id));
            return false;
        }
        QWidget *w = visibleNamed(id);
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            button->click();
        else
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        return true;
    }

    // Presses the first control whose name starts with the prefix (a row keyed by its data).
    bool pressFirst(const QString &prefix)
    {
        auto first = [&]() -> QAbstractButton * {
            for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->isEnabled() && b->objectName().startsWith(prefix))
                    return b;
            return nullptr;
        };
        if (!QTest::qWaitFor([&] { return first() != nullptr; }, 10000)) {
            qWarning("nothing to press named %s…", qPrintable(prefix));
            return false;
        }
        first()->click();
        return true;
    }

    bool type(const QString &id, const QString &text)
    {
        if (!QTest::qWaitFor([&] { return qobject_cast<QLineEdit *>(visibleNamed(id)); }, 10000))
            return false;
        auto *field = qobject_cast<QLineEdit *>(visibleNamed(id));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        return true;
    }

    bool tick(const QString &id)
    {
        return QTest::qWaitFor(
            [&] {
                auto *box = qobject_cast<QCheckBox *>(visibleNamed(id));
                if (box && box->isEnabled() && !box->isChecked())
                    box->click();
                return box && box->isChecked();
            },
            10000);
    }

    // Chooses the entry of the open menu as a mouse would.
    bool choose(const QString &menuName, const QString &entry)
    {
        if (!QTest::qWaitFor([&] { return qobject_cast<QMenu *>(visibleNamed(menuName)); }, 10000))
            return false;
        auto *menu = qobject_cast<QMenu *>(visibleNamed(menuName));
        for (QAction *action : menu->actions()) {
            if (action->objectName() == entry && action->isVisible() && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return true;
            }
        }
        qWarning("no entry %s in %s", qPrintable(entry), qPrintable(menuName));
        return false;
    }

    DocumentRowsView *rows() const
    {
        for (DocumentRowsView *view : window->findChildren<DocumentRowsView *>())
            if (view->isVisible() && view->listModel()->rowOf(documentId) >= 0)
                return view;
        return nullptr;
    }

    // The document's row menu, as a right click opens it.
    bool rowMenu()
    {
        if (!home() || !QTest::qWaitFor([&] { return rows() != nullptr; }, 10000))
            return false;
        DocumentRowsView *view = rows();
        const QPoint at = view->rowRect(documentId).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
        return true;
    }

    // ---- moving between the screens

    // Closes whatever is open above the pages and goes back to the first page.
    void closeEverything()
    {
        if (!root || !root->navigator())
            return;
        root->navigator()->closeOverlays();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window.get() && top->isVisible()
                && (qobject_cast<QDialog *>(top) || qobject_cast<QMenu *>(top)))
                top->close();
        for (OvraSheet *sheet : window->findChildren<OvraSheet *>())
            sheet->finish();
        static_cast<void>(QTest::qWaitFor([&] { return openSurfaces().isEmpty(); }, 5000));
        root->navigator()->popToFirst();
    }

    bool home()
    {
        closeEverything();
        return press(QStringLiteral("nav-documents"))
               && QTest::qWaitFor([&] { return rows() != nullptr; }, 10000);
    }

    bool document()
    {
        if (!home())
            return false;
        DocumentRowsView *view = rows();
        view->setCurrentIndex(view->listModel()->index(view->listModel()->rowOf(documentId)));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
        return QTest::qWaitFor([&] { return visibleNamed(QStringLiteral("document-detail")) != nullptr; },
                               10000);
    }

    bool account()
    {
        closeEverything();
        return press(QStringLiteral("nav-account"))
               && QTest::qWaitFor([&] { return visibleNamed(QStringLiteral("account-screen")) != nullptr; },
                                  10000);
    }

    // ---- what opened, and what it shows

    // Every dialog and menu open over the window, and every sheet inside it.
    QList<QWidget *> openSurfaces() const
    {
        QList<QWidget *> open;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window.get() && top->isVisible()
                && (qobject_cast<QDialog *>(top) || qobject_cast<QMenu *>(top)))
                open << top;
        for (QWidget *top : QApplication::topLevelWidgets())
            for (OvraSheet *sheet : top->findChildren<OvraSheet *>())
                if (sheet->isVisible())
                    open << sheet;
        return open;
    }

    // The dialog, menu or sheet the widget belongs to.
    static QWidget *surfaceOf(QWidget *widget)
    {
        for (QWidget *w = widget; w; w = w->parentWidget()) {
            if (qobject_cast<OvraSheet *>(w))
                return w;
            if (w->isWindow())
                return w;
        }
        return widget;
    }

    // A text of the other language (English, or the one before a switch) that is none of this one's.
    bool foreign(const QString &text) const
    {
        return language != otherLanguage && matchesAny(otherTexts, text) && !matchesAny(ownTexts, text);
    }

    // What is wrong with what the person sees on the surface.
    QStringList problemsOf(QWidget *surface) const
    {
        QStringList problems;
        const Qt::LayoutDirection wanted = language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
        if (surface->layoutDirection() != wanted)
            problems << QStringLiteral("lies in the wrong direction");
        if (surface->isWindow() && foreign(surface->windowTitle()))
            problems << QStringLiteral("its title is in %1: %2").arg(otherLanguage, surface->windowTitle());
        if (auto *menu = qobject_cast<QMenu *>(surface)) {
            for (QAction *action : menu->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                if (action->text().isEmpty())
                    problems << QStringLiteral("entry %1 has no text").arg(action->objectName());
                else if (foreign(action->text()))
                    problems << QStringLiteral("entry %1 is in %2: %3")
                                    .arg(action->objectName(), otherLanguage, action->text());
            }
            return problems;
        }
        QList<QWidget *> shown;
        for (QLabel *label : surface->findChildren<QLabel *>())
            shown << label;
        for (QAbstractButton *button : surface->findChildren<QAbstractButton *>())
            shown << button;
        for (QWidget *widget : shown) {
            if (!widget->isVisibleTo(surface) || widget->width() <= 0 || widget->height() <= 0)
                continue;
            QString text;
            if (auto *label = qobject_cast<QLabel *>(widget)) {
                // A picture speaks for itself.
                if (!label->pixmap().isNull() || label->movie() || !label->picture().isNull())
                    continue;
                text = label->text();
            } else {
                text = static_cast<QAbstractButton *>(widget)->text();
            }
            const QString name = widget->objectName().isEmpty()
                                     ? QString::fromLatin1(widget->metaObject()->className())
                                     : widget->objectName();
            const QString said = text.trimmed().isEmpty() ? widget->accessibleName() : text;
            if (said.trimmed().isEmpty())
                problems << QStringLiteral("%1 has neither text nor name").arg(name);
            else if (foreign(said.trimmed()))
                problems << QStringLiteral("%1 is in %2: %3").arg(name, otherLanguage, said);
        }
        return problems;
    }

    // What of a dialog's text and buttons the person cannot see whole: a text or button cut by
    // the dialog or by an area inside it, a wrapped text shorter than its lines, a button
    // narrower than its text, or an area that scrolls although the window has room.
    QStringList cutsOf(QDialog *dialog) const
    {
        QStringList cuts;
        if (dialog->height() > window->height() || dialog->width() > window->width())
            cuts << QStringLiteral("is larger than the window: %1x%2")
                        .arg(dialog->width())
                        .arg(dialog->height());
        for (QScrollArea *area : dialog->findChildren<QScrollArea *>())
            if (area->isVisibleTo(dialog) && area->verticalScrollBar()->maximum() > 0)
                cuts << QStringLiteral("scrolls its text inside (%1 of %2 px shown)")
                            .arg(area->viewport()->height())
                            .arg(area->viewport()->height() + area->verticalScrollBar()->maximum());
        QList<QWidget *> shown;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (!label->text().trimmed().isEmpty())
                shown << label;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (!button->text().trimmed().isEmpty())
                shown << button;
        for (QWidget *widget : shown) {
            if (!widget->isVisibleTo(dialog) || widget->width() <= 0 || widget->height() <= 0)
                continue;
            const QString name = widget->objectName().isEmpty()
                                     ? QString::fromLatin1(widget->metaObject()->className())
                                     : widget->objectName();
            const QString text = qobject_cast<QLabel *>(widget)
                                     ? static_cast<QLabel *>(widget)->text()
                                     : static_cast<QAbstractButton *>(widget)->text();
            const QString said = QStringLiteral("%1 (\"%2\")").arg(name, text.left(40));
            // Whole inside every widget around it, up to the dialog.
            QRect inParent = widget->rect();
            for (QWidget *w = widget; w != dialog && w->parentWidget(); w = w->parentWidget()) {
                inParent.translate(w->pos());
                const QRect room = w->parentWidget()->rect();
                if (!room.contains(inParent)) {
                    cuts << QStringLiteral("%1 is cut by %2")
                                .arg(said, w->parentWidget()->metaObject()->className());
                    break;
                }
                inParent &= room;
            }
            if (auto *label = qobject_cast<QLabel *>(widget)) {
                if (label->wordWrap() && label->height() + 1 < label->heightForWidth(label->width()))
                    cuts << QStringLiteral("%1 needs %2 px and has %3")
                                .arg(said)
                                .arg(label->heightForWidth(label->width()))
                                .arg(label->height());
                else if (!label->wordWrap() && label->width() + 1 < label->sizeHint().width())
                    cuts << QStringLiteral("%1 is narrower than its text").arg(said);
            } else if (widget->hasHeightForWidth()) {
                if (widget->height() + 1 < widget->heightForWidth(widget->width()))
                    cuts << QStringLiteral("%1 is lower than its text").arg(said);
            } else if (widget->width() + 1 < widget->sizeHint().width()) {
                cuts << QStringLiteral("%1 is narrower than its text (%2 of %3 px)")
                            .arg(said)
                            .arg(widget->width())
                            .arg(widget->sizeHint().width());
            }
        }
        return cuts;
    }

    // Opens it, waits for what it shows and looks at it; then closes everything.
    QStringList walkThrough(const Opening &opening)
    {
        QStringList problems;
        if (!opening.open())
            return {QStringLiteral("could not be opened")};
        QWidget *shown = nullptr;
        static_cast<void>(
            QTest::qWaitFor([&] { return (shown = visibleNamed(opening.shows)) != nullptr; }, 10000));
        if (!shown)
            return {QStringLiteral("%1 did not appear").arg(opening.shows)};
        QTest::qWait(20); // a turn to lay out and fill in
        QWidget *surface = surfaceOf(shown);
        problems << problemsOf(surface);
        // A sheet opened from a dialog lies in that dialog, where the person can reach it.
        if (QWidget *modal = QApplication::activeModalWidget();
            modal && !modal->isAncestorOf(surface) && modal != surface)
            problems << QStringLiteral("lies behind the dialog %1").arg(modal->objectName());
        if (opening.leave && !opening.leave())
            problems << QStringLiteral("could not be left as it was");
        return problems;
    }

    // Whether the program walks the group of dialogs: the library's (add button, folders, a row's
    // menu), the document screen's or the account's. ctest runs each group as a program of its
    // own (VORLIND_DIALOG_GROUP), so that the three walks share the machine's time; without the
    // setting one program walks them all.
    static bool walks(QStringView group)
    {
        const QString chosen = qEnvironmentVariable("VORLIND_DIALOG_GROUP");
        return chosen.isEmpty() || chosen == group;
    }

    // Every dialog, sheet and menu of the signed-in program, with how a person opens it.
    QList<Opening> openings()
    {
        QList<Opening> all;
        if (walks(u"library"))
            all << libraryOpenings();
        if (walks(u"document"))
            all << documentOpenings();
        if (walks(u"account"))
            all << accountOpenings();
        return all;
    }

    QList<Opening> libraryOpenings()
    {
        return {
            {id("the folder sheet from the My folders tile"), id("folder-picker"),
             [this] { return home() && press(id("area-folders")); }},
            {id("the folder editor from the My folders tile"), id("folder-editor"),
             [this] { return home() && press(id("area-folders")) && press(id("folder-create")); },
             // A folder is made the first time, for the folder's own menu below.
             [this] {
                 if (hasFolder)
                     return true;
                 // Saved once the sheet lists it.
                 hasFolder =
                     type(id("folder-name"), QStringLiteral("Steuern 2026")) && press(id("folder-save"))
                     && QTest::qWaitFor([&] { return !visibleNamed(id("folder-editor")); }, 10000)
                     && pressFirst(id("folder-menu-"))
                     && QTest::qWaitFor([&] { return visibleNamed(id("folder-menu")) != nullptr; }, 10000);
                 return hasFolder;
             }},
            {id("the folder menu"), id("folder-menu"),
             [this] { return home() && press(id("area-folders")) && pressFirst(id("folder-menu-")); }},
            {id("the folder delete dialog from the folder menu"), id("folder-delete-dialog"),
             [this] {
                 return home() && press(id("area-folders")) && pressFirst(id("folder-menu-"))
                        && choose(id("folder-menu"), id("folder-delete"));
             }},
            {id("the folder editor from the folder menu"), id("folder-editor"),
             [this] {
                 return home() && press(id("area-folders")) && pressFirst(id("folder-menu-"))
                        && choose(id("folder-menu"), id("folder-edit"));
             }},
            {id("the row menu"), id("row-menu"), [this] { return rowMenu(); }},
            {id("the rename dialog from the row menu"), id("rename-dialog"),
             [this] { return rowMenu() && choose(id("row-menu"), id("row-menu-rename")); }},
            {id("the folder sheet from Move to folder"), id("folder-picker"),
             [this] { return rowMenu() && choose(id("row-menu"), id("row-menu-move")); }},
            {id("the folder editor from Move to folder"), id("folder-editor"),
             [this] {
                 return rowMenu() && choose(id("row-menu"), id("row-menu-move"))
                        && press(id("folder-create"));
             }},
            {id("the delete dialog from the row menu"), id("document-delete-dialog"),
             [this] { return rowMenu() && choose(id("row-menu"), id("row-menu-delete")); }},
        };
    }

    QList<Opening> documentOpenings()
    {
        return {
            {id("the document menu"), id("document-menu"),
             [this] { return document() && press(id("document-more")); }},
            {id("the edit sheet from the document menu"), id("document-edit-sheet"),
             [this] {
                 return document() && press(id("document-more"))
                        && choose(id("document-menu"), id("document-edit"));
             }},
            {id("the folder sheet from the document menu"), id("folder-picker"),
             [this] {
                 return document() && press(id("document-more"))
                        && choose(id("document-menu"), id("document-move"));
             }},
            {id("the folder editor from the document menu"), id("folder-editor"),
             [this] {
                 return document() && press(id("document-more"))
                        && choose(id("document-menu"), id("document-move")) && press(id("folder-create"));
             }},
            {id("the delete dialog from the document menu"), id("document-delete-dialog"),
             [this] {
                 return document() && press(id("document-more"))
                        && choose(id("document-menu"), id("document-delete"));
             }},
            {id("the information sheet"), id("document-info-body"),
             [this] { return document() && press(id("document-info")); }},
            {id("the folder editor from the information sheet"), id("folder-editor"),
             [this] {
                 return document() && press(id("document-info")) && press(id("document-folder"))
                        && press(id("folder-create"));
             }},
            {id("the deadlines sheet"), id("document-deadlines-content"),
             [this] { return document() && press(id("document-deadlines")); }},
            {id("the deadline sheet from the deadlines sheet"), id("deadline-sheet"),
             [this] { return document() && press(id("document-deadlines")) && press(id("add-deadline")); }},
            {id("the explanation sheet"), id("document-explain-body"),
             [this] { return document() && press(id("document-explain")); }},
            {id("Explain with AI off"), id("ai-consent-dialog"),
             [this] {
                 return document() && press(id("document-explain")) && press(id("document-explain-start"));
             }},
        };
    }

    QList<Opening> accountOpenings()
    {
        return {
            {id("the language sheet"), id("language-sheet"),
             [this] { return account() && press(id("language-picker")); }},
            {id("the profile photo sheet"), id("profile-photo-sheet"),
             [this] { return account() && press(id("account-avatar")); }},
            {id("the legal information"), id("information-dialog"),
             [this] { return account() && press(id("account-legal")); }},
            {id("Withdraw consent for letters"), id("withdraw-e1-dialog"),
             [this] { return account() && press(id("account-withdraw-e1")); }},
            {id("Delete account"), id("account-delete-dialog"),
             [this] { return account() && press(id("account-delete")); }},
            {id("Turn on AI"), id("ai-consent-dialog"),
             [this] { return account() && press(id("account-ai-off")); }},
            {id("the long AI text from Turn on AI"), id("ai-consent-long"),
             [this] { return account() && press(id("account-ai-off")) && press(id("ai-step-long")); }},
            {id("Turn off AI"), id("ai-consent-off-dialog"),
             [this] {
                 // Turned on first, as a person would.
                 if (!account() || !press(id("account-ai-off")) || !press(id("ai-consent-turn-on")))
                     return false;
                 // The switch takes a press again once the account is read back.
                 return QTest::qWaitFor(
                     [&] {
                         if (!visibleNamed(id("ai-consent-off-dialog")) && root->controller().session().user()
                             && root->controller().session().user()->aiConsentVersion)
                             press(id("account-ai-off"));
                         return visibleNamed(id("ai-consent-off-dialog")) != nullptr;
                     },
                     10000);
             },
             [this] {
                 return press(id("ai-consent-off-confirm"))
                        && QTest::
                            qWaitFor([&] { return !root->controller().session().user()->aiConsentVersion; },
                                     10000);
             }},
        };
    }

    // Chooses the language in the account's language sheet, as a person does.
    bool switchLanguage(const QString &code)
    {
        language = code;
        ownTexts = cataloguePatterns(code);
        if (root->controller().locale() != code) {
            if (!account() || !press(QStringLiteral("language-picker"))
                || !press(QStringLiteral("language-") + code))
                return false;
        }
        const bool switched = QTest::qWaitFor(
            [&] {
                LocalizationScope *scope = LocalizationScope::nearest(root);
                return scope && scope->locale() == code;
            },
            10000);
        closeEverything();
        return switched;
    }

    // ---- the program

    void startProgram(bool onboarded)
    {
        E2eDriver::startProgram(onboarded, terms, std::nullopt, language, QStringLiteral("app-") + language);
    }

    // Signs a new account in with its consents and files one letter.
    void signInWithALetter()
    {
        const QString address = QStringLiteral("walker-%1@example.org").arg(language);
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(QStringLiteral("auth-screen")), 15000);
        QVERIFY(type(QStringLiteral("auth-email"), address));
        QVERIFY(press(QStringLiteral("auth-submit")));
        QVERIFY(tick(QStringLiteral("auth-terms")));
        QVERIFY(tick(QStringLiteral("health-consent")));
        QVERIFY(press(QStringLiteral("auth-submit")));
        QTRY_VERIFY_WITH_TIMEOUT(codeFor(address), 10000);
        QVERIFY(type(QStringLiteral("auth-code"), *codeFor(address)));
        QVERIFY(press(QStringLiteral("auth-submit")));
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(QStringLiteral("workspace-screen")), 20000);

        const QString path = folder.filePath(QStringLiteral("Nebenkosten-%1.pdf").arg(language));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                letterPdf({QStringLiteral("Hausverwaltung Lindenhof"),
                           QStringLiteral("Nebenkostenabrechnung 2026 für Ihre Wohnung"),
                           QStringLiteral("Bitte überweisen Sie die Nachzahlung bis zum 15.02.2027.")}));
        }
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY_WITH_TIMEOUT(!root->controller().library().documents().isEmpty()
                                     && !root->controller().library().documents().first().isProcessing(),
                                 20000);
        documentId = root->controller().library().documents().first().id;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        QVERIFY(!cataloguePatterns(QStringLiteral("en")).isEmpty());
        startServer(100);
        otherTexts = cataloguePatterns(otherLanguage);

        // One program and one account for the whole walk (the program keeps one client to the
        // service for its life); it starts in Arabic, the hardest case.
        language = QStringLiteral("ar");
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("no LocalizationScope|no language for the window")));
        startProgram(true);
        signInWithALetter();
        signedIn = !QTest::currentTestFailed();
    }

    void init()
    {
        // A widget that looks for its language and finds none is a programming error.
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("no LocalizationScope|no language for the window")));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && window) {
            const QString shot = QDir::current().filePath(
                QStringLiteral("e2e-dialogs-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
            window->grab().save(shot);
            qWarning("screenshot of the failed walk: %s", qPrintable(shot));
            qWarning("server said:\n%s", qPrintable(serverLines.join(u'\n')));
        }
    }

    void cleanupTestCase() { stopServer(); }

    void everyDialogSpeaksTheLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        for (const char *code : {"en", "de", "ar"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }

    void everyDialogSpeaksTheLanguage()
    {
        QFETCH(QString, lang);
        QVERIFY(signedIn);
        QVERIFY(switchLanguage(lang));
        QStringList report;
        for (const Opening &opening : openings()) {
            const QStringList problems = walkThrough(opening);
            for (const QString &problem : problems)
                report << opening.name + QStringLiteral(": ") + problem;
            closeEverything();
        }
        // One line each: a failure's message would cut a long list short.
        for (const QString &line : std::as_const(report))
            qWarning("%s", qPrintable(line));
        QVERIFY2(report.isEmpty(),
                 qPrintable(QStringLiteral("%1 problems, listed above").arg(report.size())));
    }

    // Every dialog shows its whole text and its buttons at 1280x720 in every language: it grows
    // with its text and scrolls only what the window has no room for.
    void noDialogCutsItsText_data()
    {
        QTest::addColumn<QString>("lang");
        for (const char *code : {"en", "de", "ar", "fa", "bg", "hu", "pl", "ro", "ru", "tr", "uk"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }

    void noDialogCutsItsText()
    {
        QFETCH(QString, lang);
        QVERIFY(signedIn);
        QCOMPARE(window->size(), QSize(1280, 720));
        QVERIFY(switchLanguage(lang));
        QList<Opening> dialogs;
        for (const Opening &opening : openings())
            if (opening.shows.endsWith(u"-dialog") || opening.shows == u"folder-editor")
                dialogs << opening;
        // The deletion's second step, with the code field, as the person reaches it.
        if (walks(u"account"))
            dialogs << Opening{id("the code step of Delete account"), id("account-delete-dialog"), [this] {
                                   return account() && press(id("account-delete"))
                                          && press(id("account-delete-send"))
                                          && QTest::qWaitFor(
                                              [&] {
                                                  return visibleNamed(id("account-delete-code")) != nullptr;
                                              },
                                              10000);
                               }};
        // Deleting one of a pair of duplicates names the other one, at length.
        std::optional<QCoro::Task<bool>> duplicate;
        if (walks(u"document"))
            dialogs << Opening{id("the delete dialog of a duplicate"), id("document-delete-dialog"),
                               [this, &duplicate] {
                                   if (!home())
                                       return false;
                                   DuplicateSide other{QStringLiteral("other"),
                                                       QStringLiteral(
                                                           "Nebenkostenabrechnung 2026 der Hausverwaltung "
                                                           "Lindenhof für die Wohnung im zweiten Stock"),
                                                       Instant::fromMillisecondsSinceEpoch(
                                                           1'790'000'000'000)};
                                   duplicate.emplace(confirmAndDeleteDocument(
                                       root,
                                       []() -> QCoro::Task<DeletionResult> { co_return DeletionResult{}; },
                                       other));
                                   return true;
                               }};
        QStringList report;
        for (const Opening &opening : std::as_const(dialogs)) {
            if (!opening.open()) {
                report << opening.name + QStringLiteral(": could not be opened");
                closeEverything();
                continue;
            }
            QWidget *shown = nullptr;
            static_cast<void>(QTest::qWaitFor([&] { return (shown = visibleNamed(opening.shows)) != nullptr; }, 10000));
            auto *dialog = shown ? qobject_cast<QDialog *>(surfaceOf(shown)) : nullptr;
            if (!dialog) {
                report << opening.name + QStringLiteral(": no dialog appeared");
                closeEverything();
                continue;
            }
            // The fit follows the layout's posted events, which a busy machine delivers late.
            static_cast<void>(QTest::qWaitFor([&] { return dialog && cutsOf(dialog).isEmpty(); }, 3000));
            const QStringList cuts = cutsOf(dialog);
            for (const QString &cut : cuts)
                report << opening.name + QStringLiteral(": ") + cut;
            if (!cuts.isEmpty())
                dialog->grab().save(QDir::current().filePath(
                    QStringLiteral("e2e-dialog-cut-%1-%2.png").arg(lang, opening.shows)));
            if (opening.leave && !opening.leave())
                report << opening.name + QStringLiteral(": could not be left as it was");
            closeEverything();
        }
        for (const QString &line : std::as_const(report))
            qWarning("%s", qPrintable(line));
        QVERIFY2(report.isEmpty(), qPrintable(QStringLiteral("%1 cuts, listed above").arg(report.size())));
    }

    // A language chosen while they are open (on another screen of the desktop, say) reaches the
    // open dialogs, sheets and menus at once: texts and direction.
    void openOnesFollowALanguageSwitch_data()
    {
        QTest::addColumn<QString>("opening");
        for (const Opening &opening : openings())
            QTest::newRow(qPrintable(opening.name)) << opening.name;
    }

    void openOnesFollowALanguageSwitch()
    {
        QFETCH(QString, opening);
        QVERIFY(signedIn);
        QVERIFY(switchLanguage(QStringLiteral("de")));
        const QList<Opening> all = openings();
        const auto found =
            std::find_if(all.cbegin(), all.cend(), [&](const Opening &o) { return o.name == opening; });
        QVERIFY(found != all.cend());
        QVERIFY(found->open());
        QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(found->shows), 10000);
        QWidget *surface = surfaceOf(visibleNamed(found->shows));
        QPointer<QWidget> guard(surface);
        const bool menu = qobject_cast<QMenu *>(surface) != nullptr;

        stand_in::await(root->controller().setLocale(QStringLiteral("ar")));
        // What is still German now was not told of the switch.
        const auto restore = qScopeGuard([this] {
            otherLanguage = QStringLiteral("en");
            otherTexts = cataloguePatterns(otherLanguage);
        });
        otherLanguage = language;
        otherTexts = ownTexts;
        language = QStringLiteral("ar");
        ownTexts = cataloguePatterns(language);
        QTest::qWait(20);
        // A menu closes without a choice, as on Escape; everything else stays open.
        if (menu) {
            QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 5000);
            closeEverything();
            return;
        }
        QVERIFY2(guard && guard->isVisible(), "it stays open");
        const QStringList problems = problemsOf(surface);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        closeEverything();
    }

    // The program's own open dialog, reached through the add button as a person does: it sits on
    // the program's window (modal to it, in its language and direction) and follows a switch.
    void openDialogSpeaksTheLanguageOfItsWindow()
    {
        if (!walks(u"library"))
            QSKIP("the open dialog belongs to the library's group");
        QVERIFY(signedIn);
        QVERIFY(switchLanguage(QStringLiteral("de")));
        const auto openDialog = []() -> QFileDialog * {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
                    return dialog;
            return nullptr;
        };
        // The add button opens it at once: the main screen offers no sheet of sources.
        QVERIFY(press(QStringLiteral("add-document")));
        QTRY_VERIFY_WITH_TIMEOUT(openDialog(), 5000);
        QPointer<QFileDialog> dialog = openDialog();
        const auto done = qScopeGuard([dialog] {
            if (dialog)
                dialog->reject();
        });
        // A window of its own, so that the program's style sheet never reaches it, transient for
        // the program's window and modal to it.
        QVERIFY(!dialog->parentWidget());
        QVERIFY(dialogOwner(dialog));
        QCOMPARE(dialogOwner(dialog)->window(), window.get());
        QCOMPARE(dialog->windowHandle()->transientParent(), window->windowHandle());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        auto cancel = [dialog] {
            auto *box = dialog ? dialog->findChild<QDialogButtonBox *>() : nullptr;
            return box && box->button(QDialogButtonBox::Cancel)
                       ? box->button(QDialogButtonBox::Cancel)->text().remove(u'&')
                       : QString();
        };
        QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
        QCOMPARE(dialog->layoutDirection(), Qt::LeftToRight);
        stand_in::await(root->controller().setLocale(QStringLiteral("ar")));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->layoutDirection(), Qt::RightToLeft, 5000);
        stand_in::await(root->controller().setLocale(QStringLiteral("ru")));
        QTRY_COMPARE_WITH_TIMEOUT(cancel(), QStringLiteral("Отмена"), 5000);
        QCOMPARE(dialog->layoutDirection(), Qt::LeftToRight);
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog(), 5000);
        QVERIFY(switchLanguage(QStringLiteral("en")));
    }
};

QTEST_MAIN(TestE2eDialogs)
#include "tst_e2e_dialogs.moc"

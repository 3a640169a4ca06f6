#pragma once

#include "services/backend/backend_config.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSvgRenderer;

// The white card that content sits on: a thin line border, a slight shadow, the content
// clipped to the rounded outline and set in by the padding.
class Surface : public QWidget
{
    Q_OBJECT
public:
    explicit Surface(QWidget *child = nullptr, QMargins padding = QMargins(16, 16, 16, 16),
                     QWidget *parent = nullptr);
    void setChild(QWidget *child);
    QWidget *child() const { return content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *content = nullptr;
};

// Small print: the full width, top pixels of space above, the text centred in muted colour.
class NoticeFootnote : public QWidget
{
    Q_OBJECT
public:
    explicit NoticeFootnote(const QString &text, int top = 16, QWidget *parent = nullptr);
    QLabel *label() const { return textLabel; }
    void setText(const QString &text);

private:
    QLabel *textLabel;
};

// The three promises of the product: photo, filed, deadline.
class PromiseSteps : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit PromiseSteps(QWidget *parent = nullptr);

protected:
    void retext() override;
    // The texts come from the scope above, which a widget may reach only once it is shown.
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QList<QLabel *> texts;
};

// The row of links to the web site's terms, privacy, imprint and help pages; nothing without a
// valid web site. A link that cannot be opened says so in the page's message area.
class LegalLinks : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    explicit LegalLinks(QWidget *parent = nullptr);
    LegalLinks(const BuildSettings &settings, QWidget *parent);

    // The paths in their order; the first is the current customer terms.
    QStringList paths() const;

protected:
    void retext() override;
    // The texts come from the scope above, which a widget may reach only once it is shown.
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refresh();
    void openPath(const QString &path);

    BuildSettings settings;
    QStringList linkPaths;
};

// The maker's signature: "FORGED BY" over the maker's logo; one link for assistive technology.
class ForgedBySignature : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    using Launch = std::function<bool(const QUrl &)>;
    // The maker's web site.
    static const QUrl &url();
    // The link opener of the platform.
    static bool defaultLaunch(const QUrl &address);

    explicit ForgedBySignature(Launch launch = defaultLaunch, QWidget *parent = nullptr);

    // What a tap does (also the accessible press action).
    Q_INVOKABLE void activateSignature() { activate(); }

protected:
    void retext() override;
    // The texts come from the scope above, which a widget may reach only once it is shown.
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void activate();
    Launch launch;
};

// The brand mark: the symbol and the word mark "Vorlind", always left to right, scaled down to
// the space it gets. Its place follows the layout direction: it starts at the start edge and
// lies at the right in right-to-left layouts, unmirrored. One image named "Vorlind" for assistive technology.
class OvraBrand : public QWidget
{
    Q_OBJECT
public:
    explicit OvraBrand(QColor color = QColor(0x19, 0x25, 0x43), QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QColor color() const { return wordColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The word's faces, chosen once for the widget (see the source).
    struct Faces
    {
        QFont letters;
        std::optional<QFont> lineBox;
    };
    const Faces &faces() const;

    QColor wordColor;
    QSvgRenderer *symbol;
    mutable std::optional<Faces> chosenFaces;
};

// The notice dialog ("notice-dialog"): the text, scrollable, and a Close button ("notice-close").
// Completes when the dialog closes or goes away.
QCoro::Task<void> showNotice(QWidget *context, QString text);

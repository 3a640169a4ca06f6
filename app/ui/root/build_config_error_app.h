#pragma once

#include <QStringList>
#include <QWidget>

// Replaces the whole application when a build-time setting is missing or malformed: the title,
// the explanation and one line per bad setting. It offers no action.
class BuildConfigErrorApp : public QWidget
{
    Q_OBJECT
public:
    explicit BuildConfigErrorApp(QStringList problems, QWidget *parent = nullptr);

    const QStringList &problems() const { return problemList; }
    QString language() const { return languageCode; }

    // The first of the preferred languages (most preferred first, as QLocale::uiLanguages
    // gives them) that the application supports; English when there is none.
    static QString resolveLanguage(const QStringList &preferred);

private:
    QStringList problemList;
    QString languageCode;
};

#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

// The second click of a double click as the window system sends it: a press, the double click,
// the release. QTest::mouseDClick on a widget sends the double click alone.
inline void secondClick(QWidget *target, QPoint at)
{
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(target, &second);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// A whole double click: a click, then the second click.
inline void doubleClick(QWidget *target, QPoint at)
{
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    secondClick(target, at);
}

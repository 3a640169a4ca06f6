#pragma once

#include "ui/document/document_rules.h"

#include <QWidget>

// One line notice in a pill under the top bar.
class DocumentNoticeView : public QWidget
{
    Q_OBJECT
public:
    // Tappable unless the notice has no tap action.
    explicit DocumentNoticeView(const DocumentNoticeSpec &noticeSpec, QWidget *parent = nullptr);
    const DocumentNoticeSpec &noticeSpec() const { return current; }
    QWidget *textLabel() const { return text; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool tappable() const { return current.tap != DocumentNoticeTap::none; }

    DocumentNoticeSpec current;
    QWidget *pill = nullptr;
    QWidget *text = nullptr;
};

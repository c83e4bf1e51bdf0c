#pragma once

#include <QWidget>

class QStackedLayout;
class SubtitleProjectPage;
class MainWidget;
class ConvertVideoWidget;
class TaskManageWidget;
class StatusWidget;

namespace Ui {
class CotentWidget;
}

// The frameless main window: four pages in a stack above the tab bar. Pages
// are switched and the window is dragged only through the hub.
class CotentWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CotentWidget(QWidget *parent = nullptr);
    ~CotentWidget() override;

    SubtitleProjectPage *projectPage() const { return m_projectPage; }
    MainWidget *mainWidget() const { return m_mainWidget; }
    ConvertVideoWidget *convertVideoWidget() const { return m_convertVideoWidget; }
    TaskManageWidget *taskManageWidget() const { return m_taskManageWidget; }
    QStackedLayout *pageStack() const { return m_stack; }
    StatusWidget *statusWidget() const;

public slots:
    void slot_clickTab(int i, int index = 0);
    void slot_moveWidget(int dx, int dy);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Every close ends here: each page's title-bar close, Alt+F4, a taskbar.
    // It asks about running tasks and the editor's job and document, then
    // ends the program.
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::CotentWidget *ui;
    SubtitleProjectPage *m_projectPage = nullptr;
    MainWidget *m_mainWidget = nullptr;
    ConvertVideoWidget *m_convertVideoWidget = nullptr;
    TaskManageWidget *m_taskManageWidget = nullptr;
    QStackedLayout *m_stack = nullptr;
};

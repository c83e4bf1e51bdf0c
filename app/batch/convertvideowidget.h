#pragma once

#include <QWidget>

// The video conversion page (page 3); for now its frame and the call the
// main window makes on it.
class ConvertVideoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ConvertVideoWidget(QWidget *parent = nullptr);

    void initDefaultPresets();
    void loadCurrentProject();
    // How often loadCurrentProject ran; lets the frame be checked before the page exists.
    int loadRequestCount() const { return m_loadRequests; }

public slots:
    void slot_clickStartButton();

private:
    int m_loadRequests = 0;
};

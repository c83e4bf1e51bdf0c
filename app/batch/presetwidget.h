#pragma once

#include <QColor>
#include <QWidget>

class PresetValue;

namespace Ui {
class PresetWidget;
}

// One row of a preset list: name, copy and (user presets only) delete.
// Reports copy, delete and a press on the row through the hub with its index.
class PresetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PresetWidget(QWidget *parent = nullptr);
    ~PresetWidget() override;

    void setPreset(const PresetValue &preset);
    void setColor(const QColor &color);
    void setIndex(int index);
    void setSelected(bool selected);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void slot_clickCopyBtn();
    void slot_clickDeleteBtn();

private:
    Ui::PresetWidget *ui;
    QColor m_color;
    int m_index = -1;
    bool m_selected = false;
};

#pragma once

#include <QWidget>

// A panel filled with the button face and framed by bevels: an outer raised one and,
// optionally, an inner lowered one, each one pixel wide.
class BevelPanel : public QWidget {
    Q_OBJECT
public:
    BevelPanel(bool innerLowered, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool innerLowered_;
};

// The video panel: a two-pixel sunken border around a button-face client area.
class VideoPanel : public QWidget {
    Q_OBJECT
public:
    explicit VideoPanel(QWidget* parent);
    static constexpr int kBorder = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
};

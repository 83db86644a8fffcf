#pragma once

#include "state/WindowPlacement.h"

class QWidget;

// The main window's placement on Qt. The normal rectangle is the frame's position with the
// client size, so it comes back the same whatever frame a window manager adds.
class FormPlacement : public PlacementWindow {
public:
    explicit FormPlacement(QWidget& window) : window_(window) {}

    WindowPlacement placement() const override;
    void setPlacement(const WindowPlacement& placement) override;
    void setShowState(WindowShowState state) override;
    bool isMinimized() const override;
    int pixelsPerInch() const override;
    QSize screenSize() const override;

    // Called once the window is on screen: carries out a minimize asked for before.
    void windowShown();

private:
    QWidget& window_;
    bool shown_ = false;
    bool minimizeWhenShown_ = false;
};

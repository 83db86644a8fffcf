#pragma once

#include <QAccessibleWidget>

class QWidget;

// What assistive technology reads of the main window itself: a frame named with its title (a
// plain widget would read as an unnamed filler). Qt's accessibility owns it.
class WindowAccessible final : public QAccessibleWidget {
public:
    // Makes the window read as a frame from now on, in place of any interface it had.
    static void attach(QWidget* window);

    explicit WindowAccessible(QWidget* window);
};

// The picture as assistive technology reads it: the video, named, which a click gives the
// keyboard focus.
class PictureAccessible final : public QAccessibleWidget {
public:
    // Makes the widget read as the picture from now on, in place of any interface it had.
    static void attach(QWidget* picture);

    explicit PictureAccessible(QWidget* picture);

    QString text(QAccessible::Text t) const override;
};

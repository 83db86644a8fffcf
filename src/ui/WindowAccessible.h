#pragma once

#include <QAccessibleWidget>

class QWidget;

// What assistive technology reads of the main window itself: a frame named with its title (a
// plain widget would read as an unnamed filler). Made by Qt's accessibility, which owns it,
// through the factory installFactory() installs.
class WindowAccessible final : public QAccessibleWidget {
public:
    // Lets Qt's accessibility make one for the main window. Once per process; idempotent.
    static void installFactory();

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

#pragma once

#include <QAccessibleWidget>
#include <QHash>

class PlaylistView;

// What assistive technology, a screen reader for one, sees of the list's view: a list whose
// children are the items, each with its text, its place on screen and whether it is selected or
// has the focus. Qt's own list view brings one; a view of our own has to bring its own.
// Made by Qt's accessibility, which owns it, through the factory installFactory() installs. An
// item's interface stands for a row, made when first asked for and kept (QAccessible owns it too)
// until the view goes; a row past the end of the list is an item no longer valid.
class PlaylistAccessible final : public QAccessibleWidget {
public:
    // Lets Qt's accessibility make one for every PlaylistView. Once per process; idempotent.
    static void installFactory();

    explicit PlaylistAccessible(PlaylistView* view);
    ~PlaylistAccessible() override;

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    PlaylistView* view() const;

    mutable QHash<int, QAccessible::Id> items_; // row -> the item's interface
};

/*
 * Cuts strips off a rectangle for the docked items and gives the remainder to the client items.
 * Entries keep the order they were added in, so of two items on one edge the earlier lies further
 * out. The layout owns its items until takeAt() hands one over.
 */
#include "ui/DockLayout.h"

#include <QWidget>
#include <QWidgetItem>

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The designed bounds are the window's bounds; the layout must not impose a minimum.
    setSizeConstraint(QLayout::SetNoConstraint);
}

DockLayout::~DockLayout() {
    // Deleting a QWidgetItem leaves its widget alone; that belongs to its parent.
    for (const Entry& entry : items_)
        delete entry.item;
}

void DockLayout::addWidget(QWidget* widget, Edge edge, int extent) {
    addChildWidget(widget);
    items_.push_back({new QWidgetItem(widget), edge, extent});
    invalidate();
}

void DockLayout::addItem(QLayoutItem* item) {
    items_.push_back({item, Edge::Client, 0});
}

QLayoutItem* DockLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[size_t(index)].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    // From here on the caller owns the item.
    QLayoutItem* item = items_[size_t(index)].item;
    items_.erase(items_.begin() + index);
    return item;
}

QSize DockLayout::sizeHint() const {
    return {0, 0};
}
QSize DockLayout::minimumSize() const {
    return {0, 0};
}

namespace {
// Widgets get exactly their docked rectangle, whatever their own size hints say.
void place(QLayoutItem* item, const QRect& rect) {
    // QWidgetItem::setGeometry() would apply the widget's size limits and alignment.
    if (QWidget* widget = item->widget())
        widget->setGeometry(rect);
    else
        item->setGeometry(rect);
}
} // namespace

void DockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Derived from the geometry the base class has just stored, so that call comes first.
    QRect free = contentsRect();
    for (Edge edge : {Edge::Top, Edge::Bottom, Edge::Right}) {
        for (const Entry& e : items_) {
            if (e.edge != edge)
                continue;
            switch (edge) {
            case Edge::Top:
                place(e.item, {free.left(), free.top(), free.width(), e.extent});
                free.setTop(free.top() + e.extent);
                break;
            case Edge::Bottom:
                // QRect's bottom is its last row, hence the 1: with rows 0 to 99 free and an
                // extent of 20, the strip starts at 80 and row 79 becomes the bottom.
                place(e.item, {free.left(), free.bottom() + 1 - e.extent, free.width(), e.extent});
                free.setBottom(free.bottom() - e.extent);
                break;
            case Edge::Right:
                place(e.item, {free.right() + 1 - e.extent, free.top(), e.extent, free.height()});
                free.setRight(free.right() - e.extent);
                break;
            case Edge::Client:
                break;
            }
        }
    }
    for (const Entry& e : items_)
        if (e.edge == Edge::Client)
            place(e.item, free);
}

#pragma once

#include <QLayout>
#include <vector>

// Docks widgets to the edges of their parent's contents rectangle the way the designed form
// expects: top and bottom items keep their height, right items their width, and the client
// item takes what is left. Edges are taken in the order top, bottom, right, then client.
class DockLayout : public QLayout {
    Q_OBJECT
public:
    enum class Edge { Top, Bottom, Right, Client };

    explicit DockLayout(QWidget* parent);
    ~DockLayout() override;

    // The extent is the docked height (top, bottom) or width (right); unused for client.
    void addWidget(QWidget* widget, Edge edge, int extent = 0);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        Edge edge;
        int extent;
    };
    std::vector<Entry> items_;
};

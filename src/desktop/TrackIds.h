#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class Playlist;

// A number for every entry of the list, unique for the program's run and kept by the entry for
// as long as it is in the list: added rows get new numbers, and the rows that stay keep theirs
// when others are removed or moved. Duplicated paths are different entries.
class TrackIds : public QObject {
    Q_OBJECT
public:
    explicit TrackIds(Playlist& playlist, QObject* parent = nullptr);

    // The row's number; 0 outside the list.
    quint64 at(int row) const;
    int count() const { return int(ids_.size()); }

private:
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void moveRows(int first, int last, int destination);
    void prepareReset();
    void finishReset();
    QList<quint64> freshIds(qsizetype count);

    Playlist& playlist_;
    QList<quint64> ids_;
    quint64 last_ = 0;
    // Taken as a reset begins. The list replaces its rows in one reset when it deletes the
    // selected ones: the rows left then are exactly the unselected ones, and keep their numbers.
    QStringList unselectedItems_;
    QList<quint64> unselectedIds_;
};

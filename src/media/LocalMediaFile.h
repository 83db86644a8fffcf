#pragma once

#include <QByteArray>
#include <QString>

// A media file named by a local path, taken exactly as given: never as a URL, a protocol or an
// option, whatever it looks like ("http://...", "av://...", "--help.mpg", "-").
class LocalMediaFile {
public:
    explicit LocalMediaFile(QString fileName) : fileName_(std::move(fileName)) {}

    // Why the file cannot be opened, as a person would want to read it; empty when it can be.
    QString problem() const;

    // The name to give the engine: absolute, so that nothing in it reads as a protocol.
    QByteArray engineName() const;

private:
    QString fileName_;
};

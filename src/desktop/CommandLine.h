#pragma once

#include <QString>
#include <QStringList>

// The program's command line: tarnwick [--enqueue] [--] [FILE|URI ...], --help, --version.
// Options may stand anywhere before "--"; after it every argument is a file, and "-" alone
// always is one. An unknown option fails, so a mistyped one is never taken for a file.
struct CommandLine {
    enum class Action { Open, ShowHelp, ShowVersion, Fail };

    // The arguments after the program's name.
    static CommandLine parse(const QStringList& arguments);

    static QString helpText();
    // "tarnwick <version>".
    static QString versionText();

    Action action = Action::Open;
    // Add the files without playing them.
    bool enqueue = false;
    // The files as given: paths or URIs.
    QStringList files;
    // Why parsing failed, for Action::Fail.
    QString error;
};

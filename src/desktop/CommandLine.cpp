/*
 * Reads the arguments from left to right into one result: files pile up in order, while help,
 * version and an unknown option end the reading at once. The list must not hold the program's own
 * name, which would be taken for a file.
 */
#include "desktop/CommandLine.h"

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    bool options = true;
    for (const QString& argument : arguments) {
        // Tested first, so that after "--" even "--help" is a file; a lone "-" is one anywhere.
        if (!options || argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-'))) {
            line.files << argument;
        } else if (argument == QLatin1String("--")) {
            options = false;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Drops the files gathered so far. The first such option decides: "--help --foo" shows
            // the help, "--foo --help" fails.
            return {Action::ShowHelp, false, {}, {}};
        } else if (argument == QLatin1String("--version")) {
            return {Action::ShowVersion, false, {}, {}};
        } else if (argument == QLatin1String("--enqueue")) {
            line.enqueue = true;
        } else {
            return {Action::Fail, false, {}, QStringLiteral("unknown option '%1'").arg(argument)};
        }
    }
    return line;
}

QString CommandLine::helpText() {
    return QStringLiteral(
        "Usage: tarnwick [--enqueue] [--] [FILE|URI ...]\n"
        "Play a list of movie files one after another.\n"
        "\n"
        "The files are added to the end of the list and the first of them plays. Each is a\n"
        "path, absolute or relative to the current folder, or a file:// URI; a folder adds\n"
        "the movie files in it, a playlist file (.m3u, .m3u8, .pls) the files it names. If\n"
        "Tarnwick already runs on this display, the files go to its window, which comes to\n"
        "the front.\n"
        "\n"
        "  --enqueue   add the files without playing them\n"
        "  --          take every later argument as a file, even one that starts with '-'\n"
        "  -h, --help  print this help and exit\n"
        "  --version   print the version and exit\n");
}

QString CommandLine::versionText() {
    // The macro has to be a string literal, as it is joined to the text at compile time.
    return QStringLiteral("tarnwick " TARNWICK_VERSION);
}

// The command line, case by case.
#include "desktop/CommandLine.h"
#include "support/TestPrinting.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

// One command line without the program's name, and what parsing it must give. The error is empty
// in rows that succeed.
struct Case {
    QStringList arguments;
    Action action;
    bool enqueue;
    QStringList files;
    const char* error;
};

// The brackets make spaces and empty arguments visible in a failure: "a b.mpg" followed by an
// empty argument prints as [a b.mpg] [].
void PrintTo(const Case& c, std::ostream* os) {
    *os << '[' << c.arguments.join(QStringLiteral("] [")).toStdString() << ']';
}

class Parse : public ::testing::TestWithParam<Case> {};

TEST_P(Parse, GivesTheActionTheModeAndTheFilesAsGiven) {
    const Case& c = GetParam();
    // The first argument is already a file or an option, so a caller has to strip the program's
    // name before parsing.
    const CommandLine line = CommandLine::parse(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.enqueue, c.enqueue);
    EXPECT_EQ(line.files, c.files);
    // Compares the whole message. A null and an empty QString are equal, so either one passes as
    // no error.
    EXPECT_EQ(line.error, QString::fromUtf8(c.error));
}

// The rows also fix what happens when options meet. Of help and version the first one given
// decides, so --version before --help shows the version. Showing either, or failing, yields no
// files and no enqueue mode even when these came earlier on the line. An unknown option is refused
// although a --help follows it. Option names are matched whole and by case, so --HELP and
// --enqueue=yes are both unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, Parse,
    ::testing::Values(
        Case{{}, Action::Open, false, {}, ""},
        Case{{"a.mpg", "/v/b.avi", "file:///v/c.mov"},
             Action::Open,
             false,
             {"a.mpg", "/v/b.avi", "file:///v/c.mov"},
             ""},
        Case{{"--enqueue", "a.mpg"}, Action::Open, true, {"a.mpg"}, ""},
        // Options may follow files; given twice they are one.
        Case{{"a.mpg", "--enqueue", "b.mpg", "--enqueue"},
             Action::Open,
             true,
             {"a.mpg", "b.mpg"},
             ""},
        Case{{"--enqueue"}, Action::Open, true, {}, ""},
        // "-" is a file; after "--" everything is, options and "--" too.
        Case{{"-"}, Action::Open, false, {"-"}, ""},
        Case{{"--", "--help.mpg", "-", "--enqueue", "--"},
             Action::Open,
             false,
             {"--help.mpg", "-", "--enqueue", "--"},
             ""},
        Case{{"--enqueue", "--", "-x.avi"}, Action::Open, true, {"-x.avi"}, ""},
        // Names with colons, spaces, any script: files, taken as they are.
        Case{{"http:x.mpg", "a b.mpg", "кино.avi", ""},
             Action::Open,
             false,
             {"http:x.mpg", "a b.mpg", "кино.avi", ""},
             ""},
        Case{{"--help"}, Action::ShowHelp, false, {}, ""},
        Case{{"-h"}, Action::ShowHelp, false, {}, ""},
        Case{{"a.mpg", "--help", "b.mpg"}, Action::ShowHelp, false, {}, ""},
        Case{{"--version"}, Action::ShowVersion, false, {}, ""},
        Case{{"--enqueue", "--version", "--help"}, Action::ShowVersion, false, {}, ""},
        // After "--" a help is a file.
        Case{{"--", "--help"}, Action::Open, false, {"--help"}, ""},
        // Whatever else looks like an option is refused, never taken for a file.
        Case{{"--help.mpg"}, Action::Fail, false, {}, "unknown option '--help.mpg'"},
        Case{{"a.mpg", "-x"}, Action::Fail, false, {}, "unknown option '-x'"},
        Case{{"--enqueue=yes"}, Action::Fail, false, {}, "unknown option '--enqueue=yes'"},
        Case{{"-enqueue"}, Action::Fail, false, {}, "unknown option '-enqueue'"},
        Case{{"--bogus", "--help"}, Action::Fail, false, {}, "unknown option '--bogus'"},
        Case{{"--HELP"}, Action::Fail, false, {}, "unknown option '--HELP'"}));

TEST(CommandLineTexts, NameTheProgramItsVersionAndEveryOption) {
    // The version is joined to the name as adjacent string literals, so the build must define the
    // macro as a quoted string.
    EXPECT_EQ(CommandLine::versionText(), QStringLiteral("tarnwick " TARNWICK_TEST_VERSION));
    const QString help = CommandLine::helpText();
    EXPECT_TRUE(help.startsWith("Usage: tarnwick [--enqueue] [--] [FILE|URI ...]\n"));
    // The two spaces after the last entry matter: a bare "--" would be found inside "--help",
    // whereas this matches only the line that explains the separator itself.
    for (const char* option : {"--enqueue", "--help", "--version", "--  "})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(help.endsWith('\n'));
}

} // namespace

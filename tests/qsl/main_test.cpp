// The definition reader: the lexer's callbacks for each piece of syntax, the
// directives, fatal errors and warnings with their context, the reporting
// switches, files, and the lump names of loose files.
#include <gtest/gtest.h>

#include <cstring>

#include "qsl/colmaps.h"
#include "qsl/fields.h"
#include "qsl/fonts.h"
#include "qsl/games.h"
#include "qsl/images.h"
#include "qsl/language.h"
#include "qsl/levels.h"
#include "qsl/main.h"
#include "qsl/states.h"
#include "qsl/styles.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

using qsl_test::Read;

namespace
{
// Pairs a text with the exact trace the recording callbacks must leave for it, so a missing, extra
// or reordered callback shows up as a plain string difference.
struct trace_case_s
{
    // Printed when the row fails, since the loop over the table has no other way to tell which row
    // it was.
    const char *what;
    const char *text;
    const char *trace;
};

// In a trace the index counts the values of one field from 0 and "!" marks the last of them, so
// X=1,2; gives F(X=1#0) and F(X=2#1!), and the next field starts again at 0. A define is replaced
// where it is the whole value: with HP defined as 100, hp becomes 100 but hp2 stays HP2.
const trace_case_s trace_cases[] = {
    { "empty text", "", "" },
    { "only comments", "  // nothing\n{ a { nested } block }\n", "" },
    { "tag without entries", "<things>", "" },
    { "one field", "<THINGS>\n[imp:3001]\nSPAWN_HEALTH = 100;\n",
      "B(IMP:3001)\nF(SPAWN_HEALTH=100#0!)\nE\n" },
    { "extension", "<THINGS>[++imp]", "B(IMP,++)\nE\n" },
    { "single plus is no extension", "<THINGS>[+imp]", "B(+IMP)\nE\n" },
    { "entry name loses blanks and others", "<THINGS>[my thing-2]", "B(MYTHING2)\nE\n" },
    { "comma in brackets does not split",
      "<THINGS>[A]STATES(SPAWN) = POSS:A:10:NORMAL:CHASE(4,2), POSS:B:10:NORMAL;",
      "B(A)\nF(STATES(SPAWN)=POSS:A:10:NORMAL:CHASE(4,2)#0)\nF(STATES(SPAWN)=POSS:B:10:NORMAL#1!)\nE\n" },
    { "values are upper case without blanks", "<THINGS>[A]\nattack = Imp Ball;",
      "B(A)\nF(ATTACK=IMPBALL#0!)\nE\n" },
    { "quoted text keeps case and blanks", "<THINGS>[A]\npickup_message = \"You got it!\";",
      "B(A)\nF(PICKUP_MESSAGE=You got it!#0!)\nE\n" },
    { "escapes in strings", "<THINGS>[A]X = \"a\\\"b\\\\c\\nd\\q\";",
      "B(A)\nF(X=a\"b\\c\ndq#0!)\nE\n" },
    { "quoted and plain parts join", "<THINGS>[A]X = ab\"Cd e\"f;", "B(A)\nF(X=ABCd eF#0!)\nE\n" },
    { "slashes in strings are text", "<THINGS>[A]X = \"// not a comment\";",
      "B(A)\nF(X=// not a comment#0!)\nE\n" },
    { "line comment inside a value", "<THINGS>[A]X = B // c;\n;", "B(A)\nF(X=B#0!)\nE\n" },
    { "brace comment inside a value", "<THINGS>[A]X = B{ c; }C;", "B(A)\nF(X=BC#0!)\nE\n" },
    { "brackets inside a value", "<THINGS>[A]X = Y[1];", "B(A)\nF(X=Y[1]#0!)\nE\n" },
    { "field name characters", "<THINGS>[A]Dlight.Radius(2) = 5;",
      "B(A)\nF(DLIGHT.RADIUS(2)=5#0!)\nE\n" },
    { "several entries and lists", "<THINGS>[A]X=1,2;Y=3;[B]Z=;",
      "B(A)\nF(X=1#0)\nF(X=2#1!)\nF(Y=3#0!)\nE\nB(B)\nF(Z=#0!)\nE\n" },
    { "empty entries", "<THINGS>[A][B]", "B(A)\nE\nB(B)\nE\n" },
    { "text before the first entry is ignored", "<THINGS> stray words [A]", "B(A)\nE\n" },
    { "carriage returns are blanks", "<THINGS>\r\n[A]\r\nX = 1;\r\n", "B(A)\nF(X=1#0!)\nE\n" },
    { "define replaces whole values", "<THINGS>\n#DEFINE HP 100\n[A]\nSPAWNHEALTH = hp;\nX = hp2;\n",
      "B(A)\nF(SPAWNHEALTH=100#0!)\nF(X=HP2#0!)\nE\n" },
    { "define value as written", "<THINGS>\n#define Msg Hello there\n[A]\nX = msg, MSG;\n",
      "B(A)\nF(X=Hello there#0)\nF(X=Hello there#1!)\nE\n" },
    { "define carries over a line end", "<THINGS>\n#DEFINE TWO a\\\nb\n[A]X = two;",
      "B(A)\nF(X=a\\\nb#0!)\nE\n" },
    { "define in the middle of a line", "<THINGS>[A] #DEFINE Q 7\nX = Q;", "B(A)\nF(X=7#0!)\nE\n" },
    { "clearall before the first entry", "<THINGS>\n#CLEARALL everything\n[A]", "C\nB(A)\nE\n" },
    { "directive inside a comment acts", "<THINGS>\n{\n#clearall\n}\n", "C\n" },
    { "version window", "<THINGS>\n#VERSION 1.23\n#VERSION 2.04 rest\n#version\t2.00\n[A]",
      "B(A)\nE\n" },
};

TEST(QslReader, CallbacksFollowTheText)
{
    // The version is written without its point, so 204 stands for 2.04. The version row needs it:
    // #VERSION 2.04 is accepted at 204, while 2.05 is refused in the fatal table.
    engine_version = 204;
    for (const trace_case_s &c : trace_cases)
        EXPECT_EQ(Read(c.text), c.trace) << c.what;
}

// Pairs a text with the first line of the message it must die with; the lines about the place that
// follow are left to a later test.
struct fatal_case_s
{
    const char *text;
    const char *message;
};

// The version rows sit just outside the accepted window: 1.22 is one below the 1.23 accepted
// above, and 2.05 is one above engine_version. A version needs a blank before it and two digits
// after the point, so 1.3 is badly formed rather than too old.
const fatal_case_s fatal_cases[] = {
    { "}", "QSL: Encountered '}' without previous '{'.\n" },
    { "THINGS", "QSL: File must start with a tag!\n" },
    { "#CLEARALL\n<THINGS>", "QSL: File must start with a tag!\n" },
    { "<THING>", "Start tag <THINGS> expected, found <THING>!\n" },
    { "<THINGS>\n#VERSION 1.22\n", "Illegal #VERSION number: 1.22\n" },
    { "<THINGS>\n#VERSION 2.05\n", "This version of KRAG cannot handle this QSL.\n" },
    { "<THINGS>\n#VERSION1.30\n", "Badly formed #VERSION directive.\n" },
    { "<THINGS>\n#VERSION 1.3\n", "Badly formed #VERSION directive.\n" },
    { "<THINGS>\n#VERSION 1.3", "Badly formed #VERSION directive.\n" },
    { "<THINGS>\n[A]\n#VERSION 1.30\n", "#VERSION cannot be used inside an entry !\n" },
    { "<THINGS>\n#DEFINE LONELY", "#DEFINE 'LONELY' as what?!\n" },
    { "<THINGS>\n#DEFINE", "#DEFINE '' as what?!\n" },
    { "<THINGS>\n#DEFINE hp 1\n#DEFINE HP 2\n", "Redefinition of 'HP'\n" },
    { "<THINGS>[A]X = B);", "Unexpected `)' bracket.\n" },
    { "<THINGS>[A]FOO = A(B;", "Missing ')' bracket in qsl command.\n" },
    { "<THINGS>[A]= 1;", "Unexpected semicolon `;'.\n" },
    { "<THINGS>[A]= 1,2;", "Unexpected comma `,'.\n" },
    { "<THINGS>[A]{ open { nested }", "Unclosed comments detected.\n" },
    { "<THINGS>[A]X = (B", "Unclosed () brackets detected.\n" },
    { "<THINGS", "Unclosed <> brackets detected.\n" },
    { "<THINGS>[A", "Unclosed [] brackets detected.\n" },
};

TEST(QslReader, SyntaxErrorsAreFatal)
{
    engine_version = 204;
    // Each text is read in a child process that dies, so the loop goes on to the next row with
    // this process unchanged. The text itself names the failing row.
    for (const fatal_case_s &c : fatal_cases)
        KRAG_EXPECT_FATAL(Read(c.text), c.message) << c.text;
}

TEST(QslReader, FatalMessagesCarryLineEntryAndContents)
{
    KRAG_EXPECT_FATAL(Read("<THINGS>\n[imp]\nX = 1;\n#CLEARALL\n"),
                      "#CLEARALL cannot be used inside an entry !\n"
                      "Error occurred near line 4 of TESTLUMP\n"
                      "Error occurred in entry: [IMP]\n"
                      "Line contents: #CLEARALL\n");
    // Before the first line end there are no line contents to show.
    KRAG_EXPECT_FATAL(Read("<THINGS>[A]X = B);"), "Unexpected `)' bracket.\n"
                                                  "Error occurred near line 1 of TESTLUMP\n"
                                                  "Error occurred in entry: [A]\n\n");
}

// The fixture is needed because warnings go to a log file, which its SetUp opens afresh. SetUp
// also resets the reporting switches, so a test may change them without putting them back.
class QslReaderWarnings : public qsl_test::LoggedTest
{
};

TEST_F(QslReaderWarnings, IllegalCharacterWarnsWithContextAndIsDropped)
{
    // Dropping the star does not end the value: A and B on either side join into AB, and the field
    // is handed over as usual.
    EXPECT_EQ(Read("<THINGS>\n[A]\nFOO = A*B;\n"), "B(A)\nF(FOO=AB#0!)\nE\n");
    EXPECT_EQ(Log(), "WARNING: QSL: Illegal character '*' found.\n"
                     "  problem occurred near line 3 of TESTLUMP\n"
                     "  problem occurred in entry: [A]\n"
                     "  with line contents: FOO = A*B;\n");
}

TEST_F(QslReaderWarnings, QuietSilencesAndStrictMakesFatal)
{
    // Silencing touches the report alone. The star is still dropped, so the trace is the same as
    // with the warning shown.
    no_warnings = true;
    EXPECT_EQ(Read("<THINGS>\n[A]\nFOO = A*B;\n"), "B(A)\nF(FOO=AB#0!)\nE\n");
    EXPECT_EQ(Log(), "");

    no_warnings = false;
    // With strict errors the same problem ends the program, and the place is then introduced by
    // "Error occurred" instead of "problem occurred".
    strict_errors = true;
    KRAG_EXPECT_FATAL(Read("<THINGS>\n[A]\nFOO = A*B;\n"),
                      "QSL: Illegal character '*' found.\n"
                      "Error occurred near line 3 of TESTLUMP\n");
}

TEST_F(QslReaderWarnings, SteppedOverProblems)
{
    // A semicolon where a field name is expected is dropped; the name so far stays.
    EXPECT_EQ(Read("<THINGS>[A]X;Y = 1;"), "B(A)\nF(XY=1#0!)\nE\n");
    // The log is searched instead of compared whole because both reads of this test write to the
    // same file and just the message matters here.
    EXPECT_NE(Log().find("WARNING: Badly formed command: Unexpected semicolon `;'\n"),
              std::string::npos);

    // The unfinished value is lost but the entry is still finished.
    EXPECT_EQ(Read("<THINGS>\n[A]\nX = 5"), "B(A)\nE\n");
    // The value 5 never meets its semicolon, so no F line is recorded, yet entry_end still runs; a
    // kind can therefore rely on its end callback even for a text that is cut off.
    EXPECT_NE(Log().find("WARNING: Unfinished QSL command on last line.\n"), std::string::npos);
}

TEST_F(QslReaderWarnings, UnclosedStringIsReportedOnItsOwnLine)
{
    EXPECT_EQ(Read("<THINGS>\n[A]\nX = \"ab\ncd\";\n"), "B(A)\nF(X=abcd#0!)\nE\n");
    EXPECT_EQ(Log(), "WARNING: Unclosed string detected.\n"
                     "  problem occurred near line 3 of TESTLUMP\n"
                     "  problem occurred in entry: [A]\n"
                     "  with line contents: X = \"ab\n");
}

TEST_F(QslReaderWarnings, DefineContinuationLinesAreCounted)
{
    Read("<THINGS>\n#DEFINE TWO a\\\nb\n[A]\nX = *;\n");
    EXPECT_NE(Log().find("problem occurred near line 5 of TESTLUMP\n"), std::string::npos);
}

TEST_F(QslReaderWarnings, PercentSignsInTextAreNeverFormatsAgain)
{
    // The quoted text is full of conversions. If the finished message were used as a format a
    // second time, %s and %n would look for arguments that do not exist, which is undefined
    // behaviour.
    QSL_WarnError("Bad numeric value: %s\n", "%s%n%s");
    QSL_Warning("%s", "100%");
    EXPECT_EQ(Log(), "WARNING: Bad numeric value: %s%n%s\nWARNING: 100%");

    // The star is there to provoke a warning, so that the source line with its percent signs is
    // quoted as context.
    Read("<THINGS>\n[A]\nX = %s%n*;\n");
    EXPECT_NE(Log().find("  with line contents: X = %s%n*;\n"), std::string::npos);

    strict_errors = true;
    // The strict path builds a fatal message from the same arguments, so it is checked for the
    // second formatting as well.
    KRAG_EXPECT_FATAL(QSL_WarnError("Bad value: %s\n", "%n%n%n"), "Bad value: %n%n%n\n");
}

TEST_F(QslReaderWarnings, OverlongMessagesStaySafe)
{
    // Longer than both the fatal and the plain warning limit, so one string serves for the two
    // checks.
    std::string huge(3000, 'x');
    // A fatal message that is too long keeps 2044 characters and ends in three dots, 2047 in all,
    // which makes 2048 with the terminator.
    KRAG_EXPECT_FATAL(QSL_Error("%s", huge.c_str()), huge.substr(0, 2044) + "...");

    // An error on a line too long for the message keeps the message, the
    // place and the entry; the line contents are cut to fit.
    std::string bad_line = "X = " + std::string(5000, 'Y') + ");";
    KRAG_EXPECT_FATAL(Read("<THINGS>\n[A]\n" + bad_line + "\n"),
                      "Unexpected `)' bracket.\n"
                      "Error occurred near line 3 of TESTLUMP\n"
                      "Error occurred in entry: [A]\n"
                      "Line contents: X = YYYY");
    // The same text is read again to check the tail, which the match above stops short of: the cut
    // contents must end in dots and a line feed. EXPECT_EXIT takes a regular expression, hence the
    // escaped dots.
    EXPECT_EXIT(Read("<THINGS>\n[A]\n" + bad_line + "\n"), testing::ExitedWithCode(255),
                "YYY\\.\\.\\.\n");

    QSL_Warning("%s", huge.c_str());
    // A plain warning keeps 1023 characters and gets no dots, and the prefix is not counted among
    // them. Comparing the whole log also shows that the fatal reads above left nothing in it.
    EXPECT_EQ(Log(), "WARNING: " + huge.substr(0, 1023));

    // A line too long for any message is shown cut short rather than fatal.
    std::string line = "X = " + std::string(5000, 'Y') + "*;";
    Read("<THINGS>\n[A]\n" + line + "\n");
    EXPECT_NE(Log().find("  with line contents: X = YYY"), std::string::npos);
}

// Kinds whose one field takes a number or a percentage, as the real kinds'
// fields do.
void FloatField(const char *, const char *contents, int, bool)
{
    // The result is thrown away; the tests that use this callback look at what is reported for a
    // bad value.
    float number;
    QSL_MainGetFloat(contents, &number);
}

void PercentField(const char *, const char *contents, int, bool)
{
    // A bad percentage is a warning where a bad float is fatal, so with this callback reading goes
    // on and the message can be checked in the log.
    float number;
    QSL_MainGetPercent(contents, &number);
}

// A value over many lines is quoted by its first line, and the message
// keeps its place in the text however long the value is.
TEST_F(QslReaderWarnings, MessagesQuoteOneLineOfTheValueAndNameThePlace)
{
    // Just the field callback differs from the recording kind. Begin, end and clear still write to
    // the trace, although this test does not look at it.
    const readinfo_s floats = qsl_test::Kind(qsl_test::RecordBegin, FloatField,
                                             qsl_test::RecordEnd, qsl_test::RecordClear);
    const readinfo_s percents = qsl_test::Kind(qsl_test::RecordBegin, PercentField,
                                               qsl_test::RecordEnd, qsl_test::RecordClear);

    // A #DEFINE carried over 167 line ends; the value begins with the
    // first carry.
    std::string define = "#DEFINE BIG \\\n";
    for (int i = 1; i < 167; i++)
        define += "more" + std::to_string(i) + " \\\n";
    define += "last\n";
    // The value starts with the backslash of the first carry followed by a line end, so its first
    // line is that lone backslash and the dots stand for the rest.
    KRAG_EXPECT_FATAL(qsl_test::ReadWith(floats, "<THINGS>\n" + define + "[A]\nX = BIG;\n"),
                      "Bad floating point value: \\...\n"
                      "Error occurred near line 171 of TESTLUMP\n"
                      "Error occurred in entry: [A]\n"
                      "Line contents: X = BIG;\n");

    // The message goes on after a quoted string with line feeds.
    qsl_test::ReadWith(percents, "<THINGS>\n[A]\nX = \"12\\nand\\nmore\";\n");
    // The value is cut at its first line feed and the message carries on after it. The line
    // contents still show the two characters of the escape, since they quote the source and not
    // the value.
    EXPECT_EQ(Log(), "WARNING: Bad percent value '12...': Should be a number followed by %\n"
                     "  problem occurred near line 3 of TESTLUMP\n"
                     "  problem occurred in entry: [A]\n"
                     "  with line contents: X = \"12\\nand\\nmore\";\n");

    // A value of one huge line still leaves room for the place.
    const std::string huge = "X = " + std::string(5000, 'Y') + ";";
    // Here it is length and not a line end that forces the cut. The value must be shortened early
    // enough for the line number and the entry to follow it.
    EXPECT_EXIT(qsl_test::ReadWith(floats, "<THINGS>\n[A]\n" + huge + "\n"),
                testing::ExitedWithCode(255),
                "Bad floating point value: YYYY+\\.\\.\\.\n"
                "Error occurred near line 3 of TESTLUMP\n"
                "Error occurred in entry: \\[A\\]\n");

    // Every text a message quotes is cut so, names as well as values, in
    // any conversion; line breaks of the message's own format stay.
    const std::string before = Log();
    // The width applies to the text after the cut: "a\nb" becomes "a..." with 4 characters, and
    // %-8s then adds 4 blanks. A number passed in the same call is unaffected.
    QSL_Warning("Name %.9s and %-8s: %d%%\n", "first\nsecond", "a\nb", 7);
    QSL_Warning("two lines\n %s\n", "x");
    // Earlier parts of this test have already written to the log, so the text up to the saved
    // length is skipped.
    EXPECT_EQ(Log().substr(before.size()),
              "WARNING: Name first... and a...    : 7%\nWARNING: two lines\n x\n");
}

TEST_F(QslReaderWarnings, ContextIsClearedAfterEachText)
{
    Read("<THINGS>\n[A]\n");
    // The read is over, so a warning must come without lines about place, entry or contents; a
    // leftover context would blame a text that is no longer being read.
    QSL_Warning("outside\n");
    EXPECT_EQ(Log(), "WARNING: outside\n");
}

TEST_F(QslReaderWarnings, DefinesAndEscapesNeverReachTheNextText)
{
    // The first text defines HP, and the second must get its own word back as HP instead of 100.
    Read("<THINGS>\n#DEFINE HP 100\n[A]X = hp;");
    EXPECT_EQ(Read("<THINGS>[A]X = hp;"), "B(A)\nF(X=HP#0!)\nE\n");

    // The first text ends in a string right after a backslash.
    Read("<THINGS>[A]X = \"ab\\");
    // If the pending backslash were carried over, the n would be taken as an escape and become a
    // line feed.
    EXPECT_EQ(Read("<THINGS>[A]X = \"n\";"), "B(A)\nF(X=n#0!)\nE\n");
}

TEST_F(QslReaderWarnings, FilesAreReadFromTheDefinitionsDirectory)
{
    dir.Write("test.qsl", "<THINGS>\n[A]\nX = *;\n");
    QSL_SetWhere(dir.Path());

    // QSL_MainReadFile is called directly here, without the helper that empties the trace, so it
    // has to be emptied by hand.
    qsl_test::trace.clear();
    // The kind starts zeroed and gets no text_data, which makes the reader go to the file.
    // Messages then name it by its bare filename, not by the path with the directory.
    readinfo_s info = qsl_test::RecordingKind();
    info.filename = "test.qsl";
    EXPECT_TRUE(QSL_MainReadFile(&info));
    EXPECT_EQ(qsl_test::trace, "B(A)\nF(X=#0!)\nE\n");
    EXPECT_NE(Log().find("problem occurred near line 3 of test.qsl\n"), std::string::npos);

    // A missing file is a plain warning that even quiet mode shows.
    no_warnings = true;
    // A file that cannot be opened gives false and lets the caller go on, unlike the missing name
    // below, which is fatal.
    info.filename = "missing.qsl";
    EXPECT_FALSE(QSL_MainReadFile(&info));
    EXPECT_NE(Log().find("WARNING: QSL_MainReadFile: Unable to open: '" + dir.File("missing.qsl") +
                         "': No such file or directory\n"),
              std::string::npos);

    // With neither text in memory nor a filename there is nothing to read from.
    info.filename = nullptr;
    KRAG_EXPECT_FATAL(QSL_MainReadFile(&info), "QSL_MainReadFile: No file to read\n");
}

TEST_F(QslReaderWarnings, KindsReadTheirLumpOrTheirFile)
{
    dir.Write("kind.qsl", "<THINGS>\n[FROMFILE]\nX = *;\n");
    QSL_SetWhere(dir.Path());

    readinfo_s kind = qsl_test::RecordingKind();
    kind.message = "QSL_InitThings";
    kind.filename = "kind.qsl";
    kind.lumpname = "QSLTHING";

    qsl_test::trace.clear();
    // No data is passed, so the kind falls back on its file.
    EXPECT_TRUE(QSL_ReadKind(kind, nullptr, 0));
    EXPECT_EQ(qsl_test::trace, "B(FROMFILE)\nF(X=#0!)\nE\n");
    EXPECT_NE(Log().find("line 3 of kind.qsl\n"), std::string::npos);

    std::string lump = "<THINGS>[FROMLUMP]\nX = *;";
    qsl_test::trace.clear();
    EXPECT_TRUE(QSL_ReadKind(kind, lump.data(), (int)lump.size()));
    EXPECT_EQ(qsl_test::trace, "B(FROMLUMP)\nF(X=#0!)\nE\n");
    EXPECT_NE(Log().find("line 2 of QSLTHING\n"), std::string::npos);
}

TEST(QslReader, CompareNameIgnoresCaseUnderscoresAndBlanks)
{
    // Unequal letters give the difference of their upper case codes, so A against C is -2 and d_
    // against B is 2. When one name runs out first the result is 1 or -1. Trailing underscores are
    // skipped before that is decided, which makes "" equal to "__".
    struct
    {
        const char *a, *b;
        int result;
    } cases[] = {
        { "SPAWN_HEALTH", "spawnhealth", 0 }, { "Spawn Health", "SPAWN_HEALTH", 0 },
        { "", "__", 0 },                      { "AB", "A", 1 },
        { "A", "AB", -1 },                    { "A", "C", 'A' - 'C' },
        { "d_", "B", 'D' - 'B' },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QSL_CompareName(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(QslReader, InitStartsTheStateTable)
{
    QSL_Init(204);
    EXPECT_EQ(engine_version, 204);
    // The table is never empty after the start: entry 0 is already there, with a tic count of -1,
    // before a definition is read.
    EXPECT_EQ(num_states, 1);
    EXPECT_EQ(states[0].tics, -1);
    QSL_StateCleanUp();
}

// Every kind starts empty, is read, and is finished in the order that lets
// later kinds resolve the names of earlier ones.
TEST(QslReader, InitAndCleanUpRunEveryKind)
{
    QSL_Init(204);
    // The texts refer to each other by name: the style to the font and the colourmap, the level to
    // the game and to a language entry. The names are checked after the clean-up.
    const struct
    {
        bool (*read)(const void *, int);
        const char *text;
    } sources[] = {
        { QSL_ReadLangs, "<LANGUAGES>[ENGLISH] Title = \"The Title\";" },
        { QSL_ReadColourMaps, "<COLOURMAPS>[TEXTRED] GL_COLOUR = #FF0000;" },
        { QSL_ReadFonts, "<FONTS>[NORMAL] PATCHES = STCFN033(!:_);" },
        { QSL_ReadStyles, "<STYLES>[DEFAULT] TEXT.FONT = NORMAL; TEXT.COLOURMAP = TEXTRED;" },
        { QSL_ReadGames, "<GAMES>[VORN1] FIRSTMAP = MAP01;" },
        { QSL_ReadLevels, "<LEVELS>[MAP01] EPISODE = VORN1; DESCRIPTION = Title;" },
    };
    for (const auto &s : sources)
        EXPECT_TRUE(s.read(s.text, (int)strlen(s.text)));
    // The clean-up must follow the last read and come before the checks, because it is the step
    // that finishes the kinds.
    QSL_CleanUp();

    ASSERT_TRUE(default_style);
    EXPECT_EQ(default_style->text[0].font, fontdefs.Lookup("NORMAL"));
    // None of the texts above is an image definition, so these entries come about without one.
    EXPECT_EQ(imagedefs.GetSize(), 3);
    const mapdef_c *map = mapdefs.Lookup("MAP01");
    ASSERT_TRUE(map);
    // Comparing pointers shows that the name was resolved to the very object in the game list and
    // not to a copy.
    EXPECT_EQ(map->episode, gamedefs.Lookup("VORN1"));
    ASSERT_TRUE(language.Select("ENGLISH"));
    // The level holds the key of the text and not the text itself, so a language has to be
    // selected before it can be looked up.
    EXPECT_STREQ(language[map->description], "The Title");
}

TEST(QslLumpName, TopTagNamesTheLump)
{
    // The dying child must see this test's directory, not a new one.
    GTEST_FLAG_SET(death_test_style, "fast");
    krag_test::temp_dir_c dir;
    // A line starting with # is skipped together with the tag inside it, so <LINES> does not count
    // and <weapons> decides. The case of the tag is ignored, and the closing bracket may be
    // missing.
    struct
    {
        const char *text, *lump;
    } cases[] = {
        { "<THINGS>", "QSLTHING" },
        { "# a note <LINES>\n\n  <weapons>", "QSLWEAP" },
        { "// x\r\n<Sounds>[A]", "QSLSFX" },
        { "<ANIMATIONS", "QSLANIM" },
        { "<Colourmaps>", "QSLCOLM" },
    };
    for (const auto &c : cases)
    {
        // A lump name has at most eight characters, so nine bytes leave room for the terminator.
        char lump[9] = {};
        QSL_GetLumpNameForFile(dir.Write("a.qsl", c.text).c_str(), lump);
        EXPECT_STREQ(lump, c.lump) << c.text;
    }

    std::string path = dir.File("a.qsl");
    char lump[9];
    // Blanks inside the brackets are part of the tag, so this is an unknown marker and not THINGS.
    dir.Write("a.qsl", "< THINGS>");
    KRAG_EXPECT_FATAL(QSL_GetLumpNameForFile(path.c_str(), lump),
                      "Unknown marker < THINGS> in QSL file: " + path);
    // The tag must come before other content: an entry in front of it counts as a missing marker,
    // and so do an empty file, a file of comments and an empty pair of brackets.
    for (const char *text : { "[A]<THINGS>", "", "// only\n", "<>" })
    {
        dir.Write("a.qsl", text);
        KRAG_EXPECT_FATAL(QSL_GetLumpNameForFile(path.c_str(), lump),
                          "Missing <..> marker in QSL file: " + path);
    }
    // This name was never written to the directory, so opening it fails and the system's reason
    // ends the message.
    KRAG_EXPECT_FATAL(QSL_GetLumpNameForFile(dir.File("none.qsl").c_str(), lump),
                      "Couldn't open QSL file: " + dir.File("none.qsl") +
                          ": No such file or directory");
}
}

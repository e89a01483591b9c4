// Language string tables: texts gathered from several sources and
// languages, compiled into the tables, looked up with fallback to other
// languages, and the selection of the current language.
#include <gtest/gtest.h>

#include <string>

#include "qsl/language.h"
#include "tests/qsl/qsl_harness.h"
#include "tests/support/fatal.h"

namespace
{
// Reads language sources with QSL_ReadLangs and checks what the global language object then
// answers. The order matters: sources are read, QSL_LanguageCleanUp compiles all the gathered
// texts into the tables, and after that a language is selected and references are looked up. SetUp
// calls QSL_LanguageInit, so texts gathered by one test do not reach the next. The last test
// leaves the global alone and loads a language_c of its own by hand.
class QslLanguage : public qsl_test::LoggedTest
{
protected:
    void SetUp() override
    {
        qsl_test::LoggedTest::SetUp();
        QSL_LanguageInit();
    }

    static void ReadText(const std::string &body)
    {
        qsl_test::ReadSource(QSL_ReadLangs, "LANGUAGES", body);
    }

    // Three languages: only ENGLISH has EveryoneElse, FRENCH lacks Hello.
    static void ReadThree()
    {
        ReadText("[ENGLISH] Hello = \"Hello\"; EveryoneElse = \"Only english\";\n"
                 "[FRENCH] Bye = \"Au revoir\";\n"
                 "[GERMAN] Hello = \"Hallo\"; Bye = \"Tschuess\";\n");
        QSL_LanguageCleanUp();
    }
};

TEST_F(QslLanguage, NothingSelectedGivesTheReference)
{
    ReadThree();
    EXPECT_EQ(language.GetName(-1), nullptr);
    // With no language selected even a known reference comes back as it was asked for, so the
    // fallback to other languages does not start. IsValidRef, below, needs no selection.
    EXPECT_STREQ(language["HELLO"], "HELLO");
    EXPECT_STREQ(language["Not a reference"], "Not a reference");
    EXPECT_EQ(language[nullptr], nullptr);
    EXPECT_TRUE(language.IsValidRef("hello"));
    EXPECT_FALSE(language.IsValidRef("Nope"));
    EXPECT_FALSE(language.IsValidRef(nullptr));
}

TEST_F(QslLanguage, LookupFallsBackInLanguageOrder)
{
    ReadThree();
    // When the selected language lacks a text, the others are tried from the first one on. FRENCH
    // has no Hello and gets the ENGLISH "Hello", not the GERMAN "Hallo"; ENGLISH has no Bye and
    // gets the FRENCH one. A reference that no language has is returned itself.
    const struct
    {
        const char *language, *ref, *text;
    } cases[] = {
        { "ENGLISH", "hello", "Hello" },        { "ENGLISH", "BYE", "Au revoir" },
        { "FRENCH", "Hello", "Hello" },         { "FRENCH", "Bye", "Au revoir" },
        { "GERMAN", "Hello", "Hallo" },         { "GERMAN", "Bye", "Tschuess" },
        { "GERMAN", "EveryoneElse", "Only english" },
        { "FRENCH", "EVERYONEELSE", "Only english" },
        { "GERMAN", "Missing", "Missing" },
    };
    for (const auto &c : cases)
    {
        ASSERT_TRUE(language.Select(c.language));
        EXPECT_STREQ(language[c.ref], c.text) << c.language << " " << c.ref;
    }
}

TEST_F(QslLanguage, Selection)
{
    ReadThree();
    EXPECT_EQ(language.GetChoiceCount(), 3);
    // Language names match without regard to underscores, and below without regard to case.
    EXPECT_TRUE(language.Select("ENG_LISH"));
    EXPECT_STREQ(language.GetName(-1), "ENGLISH");
    EXPECT_TRUE(language.Select("german"));
    EXPECT_STREQ(language.GetName(), "GERMAN");
    EXPECT_FALSE(language.Select("KLINGON"));
    // Three languages give the indices 0 to 2. A refused Select leaves the current language alone,
    // and -1, which stands for the current one in GetName, is not accepted here.
    EXPECT_FALSE(language.Select(5));
    EXPECT_FALSE(language.Select(-1));
    EXPECT_STREQ(language.GetName(), "GERMAN");
    EXPECT_TRUE(language.Select(1));
    EXPECT_STREQ(language.GetName(), "FRENCH");
    EXPECT_STREQ(language.GetName(0), "ENGLISH");
    EXPECT_EQ(language.GetName(3), nullptr);
}

TEST_F(QslLanguage, SourcesMergeByLanguageAndLaterTextsWin)
{
    // Entries whose names differ only in case belong to one language, so these two sources make
    // two languages, not four.
    ReadText("[english] Greet = \"one\"; Other = \"x\";\n[GERMAN] Greet = \"eins\";\n");
    ReadText("[ENGLISH] GREET = \"two\";\n[++german] Extra = \"mehr\";\n");
    QSL_LanguageCleanUp();
    EXPECT_EQ(language.GetChoiceCount(), 2);
    // A language keeps the spelling it first appeared with.
    EXPECT_STREQ(language.GetName(0), "ENGLISH");
    language.Select(0);
    EXPECT_STREQ(language["greet"], "two");
    // Only GERMAN has Extra, so ENGLISH reaches it by fallback. The later ENGLISH Greet replaced
    // "one" but left the GERMAN "eins" untouched.
    EXPECT_STREQ(language["extra"], "mehr");
    language.Select(1);
    EXPECT_STREQ(language["Greet"], "eins");
}

TEST_F(QslLanguage, CommaValuesKeepOnlyTheLastPiece)
{
    ReadText("[ENGLISH] Two = \"first\", \"second\";\n");
    QSL_LanguageCleanUp();
    language.Select(0);
    EXPECT_STREQ(language["Two"], "second");
    // The whole log is compared, so a second warning for the same comma would fail the test too.
    EXPECT_EQ(Log(), "WARNING: Unexpected comma `,' in LANGUAGE.LDF\n"
                     "  problem occurred near line 2 of QSLLANG\n"
                     "  problem occurred in entry: [ENGLISH]\n"
                     "  with line contents: [ENGLISH] Two = \"first\", \"second\";\n");
}

TEST_F(QslLanguage, EntryWithoutNameGoesToDeadLanguage)
{
    ReadText("[] Ghost = \"boo\";\n");
    QSL_LanguageCleanUp();
    EXPECT_STREQ(language.GetName(0), "DEAD_LANGUAGE");
    EXPECT_NE(Log().find("WARNING: New language entry is missing a name!"), std::string::npos);
}

TEST_F(QslLanguage, ClearAllDropsWhatWasRead)
{
    ReadText("[ENGLISH] Old = \"old\";\n");
    // The directive drops what earlier sources gave and not just its own, while the entry that
    // follows it is kept.
    ReadText("#CLEARALL\n[FRENCH] New = \"neuf\";\n");
    QSL_LanguageCleanUp();
    EXPECT_EQ(language.GetChoiceCount(), 1);
    EXPECT_FALSE(language.IsValidRef("Old"));
    EXPECT_TRUE(language.IsValidRef("New"));
}

TEST_F(QslLanguage, NoLanguageIsFatal)
{
    KRAG_EXPECT_FATAL(QSL_LanguageCleanUp(), "Missing languages !\n");
}

TEST_F(QslLanguage, ManySortedReferencesAreFound)
{
    std::string body = "[ENGLISH]\n";
    // Numeric order is not text order, since Ref10 sorts before Ref2, so the references do not
    // arrive sorted.
    for (int i = 0; i < 2000; i++)
        body += "Ref" + std::to_string(i) + " = \"T" + std::to_string(i) + "\";\n";
    ReadText(body);
    QSL_LanguageCleanUp();
    language.Select(0);
    // Steps of 37 sample 55 references spread over the table, asked for in capitals though they
    // were written as Ref.
    for (int i = 0; i < 2000; i += 37)
        EXPECT_STREQ(language[("REF" + std::to_string(i)).c_str()], ("T" + std::to_string(i)).c_str());
}

TEST_F(QslLanguage, LoadingChecksItsArguments)
{
    language_c lang;
    plib::strlist_c names, refs, texts;
    names.Insert("A");
    refs.Insert("R1");
    refs.Insert("R2");
    texts.Insert("only one");
    lang.LoadLanguageChoices(names);
    lang.LoadLanguageReferences(refs);
    // Neither load may take effect: one text does not match two references, and index 1 is past
    // the only language. R1 therefore still returns itself.
    lang.LoadLanguageValues(0, texts);
    lang.LoadLanguageValues(1, texts);
    lang.Select(0);
    EXPECT_STREQ(lang["R1"], "R1");

    // The null brings the list up to two texts, so the load is accepted. It counts as no
    // translation, which is why R2 gives its own name.
    texts.Insert(nullptr);
    lang.LoadLanguageValues(0, texts);
    EXPECT_STREQ(lang["R1"], "only one");
    EXPECT_STREQ(lang["R2"], "R2");
    // Clearing drops the selection along with the texts, so GetName has nothing to return.
    lang.Clear();
    EXPECT_STREQ(lang["R1"], "R1");
    EXPECT_EQ(lang.GetName(), nullptr);
}
}

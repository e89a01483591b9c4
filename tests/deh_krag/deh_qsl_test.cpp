// The converter's lumps read through the definition reader with strict
// checking: the syntax of every written lump (entries, fields, quoted
// strings, directives) must be accepted without a warning.
#include "tests/deh_krag/deh_harness.h"

#include "qsl/main.h"
#include "src/engine/e_main.h"
#include "src/engine/l_qsl.h"

namespace
{
// Log shared by the callbacks below, which are passed as plain function pointers and so can't
// capture a local. It keeps growing across reads until a caller clears it.
std::vector<std::string> &Fields()
{
    static std::vector<std::string> fields;
    return fields;
}

// The brackets keep an entry's header distinct from the "field=value" strings in the same log.
void EntryBegin(const char *name, bool)
{
    Fields().push_back(std::string("[") + name + "]");
}
void FieldValue(const char *field, const char *contents, int, bool)
{
    Fields().push_back(std::string(field) + "=" + contents);
}
void EntryEnd() {}
void ClearKind() {}

// Reads a lump of the converter's output strictly; a problem is fatal.
void ReadStrictly(const deh_test::lump_s &lump)
{
    static const struct
    {
        const char *lump;
        const char *tag;
    } tags[] = {
        {"QSLTHING", "things"}, {"QSLATK", "attacks"}, {"QSLWEAP", "weapons"},
        {"QSLSFX", "sounds"}, {"QSLPLAY", "playlists"}, {"QSLLANG", "languages"},
    };
    // Stays null for a lump name outside the table, so a new kind of output lump fails here until
    // it gets a row.
    const char *tag = nullptr;
    for (const auto &t : tags)
        if (lump.name == t.lump)
            tag = t.tag;
    // A failed ASSERT leaves only this function; the caller carries on with whatever the log
    // holds.
    ASSERT_NE(tag, nullptr) << lump.name;

    // The name and text are borrowed from the lump, which must outlive the read.
    readinfo_s info = {};
    info.lumpname = lump.name.c_str();
    info.tag = tag;
    info.text_data = lump.data.c_str();
    info.text_size = (int)lump.data.size();
    info.entry_begin = EntryBegin;
    info.field_value = FieldValue;
    info.entry_end = EntryEnd;
    info.clear_kind = ClearKind;
    EXPECT_TRUE(QSL_MainReadFile(&info));
}

TEST(DehQsl, ConvertedLumpsPassTheStrictReader)
{
    strict_errors = true;
    L_SetDefinitionHost();
    QSL_Init(204);

    // In the third patch, "Text 17 9" takes the 17 characters "Picked up a clip." as the old text
    // and the 9 of "trailing\" as the new, so the replacement ends in a backslash, right where a
    // closing quote would follow.
    std::vector<std::string> patches = {
        deh_test::ReadIwadLump("/usr/share/games/doom/freedoom1.wad", "DEHACKED"),
        deh_test::ReadIwadLump("/usr/share/games/doom/freedoom2.wad", "DEHACKED"),
        "[STRINGS]\nGOTCLIP = a \"quoted\" #define trap\\nwith two lines\n"
        "Text 17 9\nPicked up a clip.trailing\\\n"
        "[SOUNDS]\nPISTOL = PIST2\n[MUSIC]\ne1m1 = NEWTUN\n"
        "Thing 34\nMissile damage = 20\nThing 1\nHit points = 150\n"
        "Weapon 1\nAmmo type = 1\nFrame 589\nDuration = -1\n"
        "Cheat 0\nGod mode = ab\"#define\n",
    };
    for (const std::string &patch : patches)
    {
        deh_test::result_s r = deh_test::ConvertLumps({patch});
        ASSERT_TRUE(r.wad.ok);
        for (const auto &lump : r.wad.lumps)
        {
            SCOPED_TRACE(lump.name);
            // Without this, fields from the previous lump would satisfy the non-empty check.
            Fields().clear();
            ReadStrictly(lump);
            EXPECT_FALSE(Fields().empty());
        }
    }

    // The escaped text reads back as the patch gave it.
    deh_test::result_s r = deh_test::Convert("[STRINGS]\nGOTCLIP = a \"q\" #define t\\nz\n");
    Fields().clear();
    ReadStrictly(*r.wad.Find("QSLLANG"));
    // The patch holds a backslash and an n as two characters; they must come back as one newline,
    // with the quotes and "#define" unchanged.
    EXPECT_EQ(Fields(), (std::vector<std::string>{"[ENGLISH]", "GOTCLIP=a \"q\" #define t\nz"}));
}
}

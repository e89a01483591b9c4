// The patch reader: format detection, the binary and really-old layouts,
// text lines and sections, BEX strings, text replacements, and truncated or
// hostile input.
#include "tests/deh_krag/deh_harness.h"
#include "tests/deh_krag/real_patch.h"

#include "deh_krag/tables.h"
#include "tests/support/wad_writer.h"

#include <functional>

using namespace deh_test;
using namespace Deh_Krag;

namespace
{
bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A binary patch of the given release holding the built-in tables, with
// `edit` applied to the words before they are written.
struct binary_patch_s
{
    // Flat lists of 32-bit words in the order of the file. A thing takes 23 words (22 in release
    // 12), a weapon 6, a frame 7, a sound 9 and a sprite 1, so a test reaches a field as record *
    // size + word.
    std::vector<int> things, ammo, weapons, frames, sounds, sprites;
    // Stays empty for releases whose patches carry no text table.
    std::vector<std::string> texts;
};

// Copies the tables between startup and shutdown. Where the words match the built-in values, the
// patch changes nothing, so a test sees just the effect of its own edits.
binary_patch_s BaseBinary(int release)
{
    DehKragStartup(Funcs());
    binary_patch_s p;
    bool v12 = release == 12;

    // Release 12 has its own numbering; the map gives the matching entry of the 1.666 tables.
    for (int i = 0; i < (v12 ? 103 : NUMMOBJ_166); i++)
    {
        const mobjinfo_t &m = mobjinfo[v12 ? thing12to166[i] : i];
        int words[] = {m.ednum, m.spawnstate, m.spawnhealth, m.seestate, m.seesound,
                       m.reactiontime, m.attacksound, m.painstate, m.painchance, m.painsound,
                       m.meleestate, m.missilestate, m.deathstate, m.xdeathstate, m.deathsound,
                       m.speed, m.radius, m.height, m.mass, m.damage, m.activesound, m.flags,
                       m.raisestate};
        // v1.2 numbers would need the reverse maps; those patches keep the
        // numbers small enough to be mapped.
        p.things.insert(p.things.end(), words, words + (v12 ? 22 : 23));
    }
    // For release 12 the loop above serves just to give the list its right length. The values
    // carry 1.666 numbers, which would be misread as 1.2 numbers, so they are cleared, here and in
    // the weapon and frame tables below.
    if (v12)
        std::fill(p.things.begin(), p.things.end(), 0);

    // The ammo table is two runs of NUMAMMO words, one after the other, and not a row of pairs.
    for (int i = 0; i < NUMAMMO; i++)
        p.ammo.push_back(200);
    for (int i = 0; i < NUMAMMO; i++)
        p.ammo.push_back(10);

    for (int i = 0; i < (v12 ? 8 : NUMWEAPONS); i++)
    {
        const weaponinfo_t &w = weapon_info[i];
        int words[] = {w.ammo == 5 ? 4 : w.ammo, w.upstate, w.downstate, w.readystate,
                       w.atkstate, w.flashstate};
        p.weapons.insert(p.weapons.end(), words, words + 6);
    }
    if (v12)
        std::fill(p.weapons.begin(), p.weapons.end(), 0);

    // Word 3 and the last two words are written as zero. Words 5 and 6 are the misc fields, and a
    // value there draws a message from the reader.
    for (int i = 0; i < (v12 ? 512 : NUMSTATES_166 - 1); i++)
    {
        const state_t &st = states[v12 ? frame12to166[i] : i];
        int words[] = {st.sprite, st.frame, st.tics, 0, st.nextstate, 0, 0};
        p.frames.insert(p.frames.end(), words, words + 7);
    }
    if (v12)
        std::fill(p.frames.begin(), p.frames.end(), 0);

    // Sounds count from 1, so the first record in the list belongs to sound 1. Of its nine words
    // only the third, the priority, is filled in.
    for (int i = 1; i <= (v12 ? 62 : NUMSFX_166 - 2); i++)
    {
        int words[9] = {0, 0, S_sfx[v12 ? sound12to166[i] : i].priority, 0, 0, 0, 0, 0, 0};
        p.sounds.insert(p.sounds.end(), words, words + 9);
    }
    p.sprites.assign(v12 ? 105 : NUMSPRITE_166, 0);
    // Empty texts stand for "no replacement". Texts are numbered from 1, so text n is texts[n -
    // 1].
    if (release == 16 || release == 17)
        p.texts.assign(1053, std::string());
    DehKragShutdown();
    return p;
}

std::string Words(const std::vector<int> &words)
{
    std::string out;
    for (int w : words)
        out += krag_test::Le32(w);
    return out;
}

// The 28 characters of the header line are followed by the release byte and the format byte, so
// the tables start at byte 30. They carry no lengths or marks, which makes their order and sizes
// the one thing the reader can go by.
std::string BinaryBytes(const binary_patch_s &p, int release, int format = 4)
{
    std::string out = "Patch File for DeHackEd v2.1";
    out += (char)release;
    out += (char)format;
    out += Words(p.things) + Words(p.ammo) + Words(p.weapons) + Words(p.frames) +
           Words(p.sounds) + Words(p.sprites);
    for (const std::string &t : p.texts)
    {
        out += t;
        // A text gets one to four zero bytes, so it is terminated even when its length is a
        // multiple of four: 17 characters take 20 bytes, 4 take 8, and an empty text takes 4.
        out += std::string(4 - t.size() % 4, '\0');
    }
    return out;
}

// Shows how the first bytes decide between a text patch, a binary patch, a really old one and a
// refusal, and how the directives that follow are checked.
TEST(DehPatch, HeadersAndDirectives)
{
    // Status 4 is a refusal that returns to the caller with an error text, unlike the fatal errors
    // further down, which end the process. The binary cases spell out the release and format bytes
    // after the header: \x10 is release 16 and \x0f is 15. One literal needs its length of 10
    // because it holds zero bytes.
    struct
    {
        std::string patch;
        int status;
        const char *text; // in the error (status 4) or the messages
    } cases[] = {
        {"PATCH FILE FOR DEHACKED V3.0\nThing 12\nHit points = 61\n", 0,
         "Detected text-based patch file from DEHACKED v3.0"},
        {"Patch File for DeHackEd v3.2\n", 4,
         "This patch file has an incorrect version number !\n[Version 3.2]\n"},
        {"Patch File for DeHackEd v3.x\n", 4,
         "Bad version string in DeHackEd patch file.\n[String 3.x is not digit . digit]\n"},
        {"Patch File for Something\n", 4, "Not a DeHackEd patch file !\n"},
        {std::string("\x01\x02\0\0binary", 10), 4, "Not a DeHackEd patch file !\n"},
        {"Thing 150\nHit points = 7\n", 0, "Missing header -- assuming text-based BEX patch !"},
        {"# comment\nPatch format = 6\nPatch format = 6\n", 4, "Patch format is specified twice.\n"},
        {"# comment\nPatch format 6\n", 4, "Badly formed directive !\nLine 2: Patch format 6\n"},
        {"# comment\nPatch format = 7\n", 4, "Unknown dehacked patch format found: 7\n"},
        {"Vorn version = 12\n", 4, "Text patches for VORN V1.2 are not supported.\n"},
        {"Vorn version = 15\n", 4, "Unknown vorn version found: V1.5\n"},
        // The release line under another game's name, as real patches
        // spell it, keeps the same rules.
        {"Patch File for DeHackEd v3.0\nGame version = 21\nPatch format = 6\n", 0,
         "Patch format 6, for VORN EXE 2.1\n"},
        {"GAME VERSION = 12\n", 4, "Text patches for VORN V1.2 are not supported.\n"},
        {"Game version = 22\n", 4, "Unknown vorn version found: V2.2\n"},
        {"# comment\nGame version 19\n", 4, "Badly formed directive !\nLine 2: Game version 19\n"},
        {"include other.bex\n", 4, "BEX INCLUDE directive is not supported.\n"},
        {"Patch File for DeHackEd v2.1\x10\x03", 4, "Vorn 1.6 beta patches are not supported.\n"},
        {"Patch File for DeHackEd v2.1\x10\x05", 4,
         "Bad format byte in DeHackEd patch file.\n[Binary patch, format byte 5]\n"},
        {"Patch File for DeHackEd v2.1\x0f\x04", 4,
         "Bad Vorn release number in patch file !\n[Binary patch, release number 15]\n"},
        {"\x0c\x03", 4, "Bad format byte in DeHackEd patch file.\n[Really old patch, format byte 3]\n"},
    };
    for (const auto &c : cases)
    {
        result_s r = Convert(c.patch);
        EXPECT_EQ(r.status, c.status) << c.patch;
        // An error must match as a whole, while a message is looked for among the others that a
        // successful run prints.
        if (c.status == 4)
            EXPECT_EQ(r.error, c.text) << c.patch;
        else
            EXPECT_TRUE(Has(r.messages, c.text)) << r.messages;
    }

    // The headerless patch reads with the BEX limits, so thing 150 exists.
    EXPECT_TRUE(Has(Convert("Thing 151\nHit points = 7\n").wad.Text("QSLTHING"),
                    "[STEALTH_SHOTGUN_GUY:4060]\nRADIUS = 20.0;\nHEIGHT = 56.0;\nSPAWNHEALTH = 7;"));

    // Format 5 refuses it and skips the section until the next valid header.
    result_s r = Convert("# comment\nPatch format = 5\nThing 151\nHit points = 7\nThing 12\nHit points = 61\n");
    EXPECT_TRUE(Has(r.messages, "Line 3: Illegal Thing number: 151.\n"));
    // The hit points under the refused header must not land on some other thing either.
    EXPECT_FALSE(Has(r.wad.Text("QSLTHING"), "STEALTH_SHOTGUN_GUY"));
    EXPECT_TRUE(Has(r.wad.Text("QSLTHING"), "[IMP:3001]"));
}

TEST(DehPatch, LinesAndSections)
{
    // "Thing 3 = 4" is a field line (the "=" comes first), not a header.
    result_s r = Convert("Thing 12 (Imp)\nHit points = 61\nThing 3 = 4\nSpeed = 9\n");
    // Speed follows the odd line and still reaches the imp, which proves that the reader did not
    // switch to thing 3.
    std::string imp = Entry(r.wad.Text("QSLTHING"), "IMP:3001");
    EXPECT_TRUE(Has(imp, "SPAWNHEALTH = 61;"));
    EXPECT_TRUE(Has(imp, "SPEED = 9;"));
    EXPECT_TRUE(Has(r.messages, "UNKNOWN THING FIELD: Thing 3"));

    // Line ends: CR LF and a bare CR read as the same lines.
    std::string lf = "Thing 12\nHit points = 61\nBogus = 1\n";
    std::string crlf = "Thing 12\r\nHit points = 61\r\nBogus = 1\r\n";
    std::string cr = "Thing 12\rHit points = 61\rBogus = 1\r";
    result_s a = Convert(lf), b = Convert(crlf), c = Convert(cr);
    // The whole output files are compared, so a line end that slipped into a value would show up.
    EXPECT_EQ(a.wad.bytes, b.wad.bytes);
    EXPECT_EQ(a.wad.bytes, c.wad.bytes);
    // Cuts the messages off at "Writing", so that what is compared is what the reader said about
    // the patch.
    auto reading = [](const std::string &m) { return m.substr(0, m.find("Writing")); };
    EXPECT_EQ(reading(a.messages), reading(b.messages));
    EXPECT_EQ(reading(a.messages), reading(c.messages));

    struct
    {
        std::string patch;
        const char *message;
    } warnings[] = {
        {"Thing 12\njust words\n", "Ignoring line: just words\n"},
        {"Thing 12\n = 5\n", "Line 3: No field name before equal sign.\n"},
        {"Thing 12\nSpeed =   \n", "Line 3: No value after equal sign.\n"},
        {"Thing 12\nSpeed = fast\n", "Line 3: unreadable Thing value: fast\n"},
        {"Thing 12\nInitial frame = 99999\n", "Line 3: bad value '99999' for Initial frame\n"},
        {"Thing 12\nHit points = 0\n", "Line 3: bad value '0' for Hit points\n"},
        {"Frame 5\nNext frame = -1\n", "Line 3: bad value '-1' for Next frame\n"},
        {"Frame 5\nSprite subnumber = 32800\n", "Line 3: bad value '32' for Sprite subnumber\n"},
        {"Frame 5\nAction pointer = 1234\n", "Line 3: raw Action pointer not supported.\n"},
        {"Frame 5\nColour = 3\n", "UNKNOWN FRAME FIELD: Colour\n"},
        {"Pointer 999 (Frame 5)\nCodep Frame = 3\n", "Line 2: Illegal Pointer number: 999.\n"},
        {"Pointer 5\nCodep Frame = 5000\n", "Line 3: Illegal Codep frame number: 5000\n"},
        {"Pointer 5\nOther = 1\n", "UNKNOWN POINTER FIELD: Other\n"},
        {"Weapon 1\nAmmo type = 7\n", "Line 3: bad value '7' for Ammo type\n"},
        {"Weapon 1\nColour = 1\n", "UNKNOWN WEAPON FIELD: Colour\n"},
        {"Ammo 1\nColour = 1\n", "UNKNOWN AMMO FIELD: Colour\n"},
        {"Sound 5\nValue = -3\n", "Line 3: bad sound priority value: -3.\n"},
        {"Sound 5\nOffset = 3\n", "Line 3: raw sound Offset not supported.\n"},
        {"Sound 5\nColour = 3\n", "UNKNOWN SOUND FIELD: Colour\n"},
        {"Misc 0\nMonsters Infight = 100\n", "Bad value '100' for MISC field: Monsters Infight\n"},
        {"Misc 0\nGod Mode Health = 100\n", "Ignoring MISC field: God Mode Health\n"},
        {"Misc 0\nQUIB Armor Class = 2\n", "Ignoring MISC field: QUIB Armor Class\n"},
        {"Misc 0\nIDFA Armor = 200\n", "Ignoring MISC field: IDFA Armor\n"},
        {"Misc 0\nIDKFA Armor Class = 2\n", "Ignoring MISC field: IDKFA Armor Class\n"},
        {"Misc 0\nColour = 100\n", "UNKNOWN MISC FIELD: Colour\n"},
        {"Cheat 0\nColour = abc\n", "UNKNOWN CHEAT FIELD: Colour\n"},
        {"[CODEPTR]\nSTATE 5 = Look\n", "Line 3: bad code pointer 'STATE 5' - must begin with FRAME.\n"},
        {"[CODEPTR]\nFRAME x = Look\n", "Line 3: unreadable FRAME number: x\n"},
        {"[CODEPTR]\nFRAME 1000 = Look\n", "Line 3: illegal FRAME number: 1000\n"},
        {"[CODEPTR]\nFRAME 5 = Look \n", "Line 3: unknown action Look  for CODEPTR.\n"},
        {"[SPRITES]\nTROO = BOOM \n", "Bad length for sprite name 'BOOM '.\n"},
        {"[SPRITES]\nXXXX = BOOM\n", "Line 3: unknown sprite name 'XXXX'.\n"},
        {"[SOUNDS]\nPISTOLXX = BANG\n", "Bad length for sound name 'PISTOLXX'.\n"},
        {"[SOUNDS]\nNOSUCH = BANG\n", "Line 3: unknown sound name 'NOSUCH'.\n"},
        {"[MUSIC]\nE1M1 = TOOLONGNAME\n", "Bad length for music name 'TOOLONGNAME'.\n"},
        {"[MUSIC]\nE9M9 = TUNE\n", "Line 3: unknown music name 'E9M9'.\n"},
        {"[HELPER]\nanything = 1\n", "Ignoring BEX [HELPER] section.\n"},
    };
    for (const auto &w : warnings)
    {
        // A headerless patch beginning with "P" would be taken for a header.
        result_s res = Convert("# test\n" + w.patch);
        // A bad line costs just that line; the conversion itself goes on and succeeds.
        EXPECT_EQ(res.status, 0) << w.patch;
        EXPECT_TRUE(Has(res.messages, w.message)) << w.patch << "\n" << res.messages;
    }
}

TEST(DehPatch, NumbersOutOfRangeAreLimitedAndSectionsUnknownAreSkipped)
{
    // A value beyond the int range is limited with a warning; none wraps into
    // a small number (4294967296 was 0, 4294967308 was 12, a 20-digit one -1).
    const char *limited_up = "number out of range, 2147483647 used instead.\n";
    const char *limited_down = "number out of range, -2147483648 used instead.\n";
    // A limited number still goes through the checks of its field. Some cases therefore expect two
    // messages, first the limit and then the refusal of the limited value.
    struct
    {
        std::string patch;
        std::vector<std::string> messages;
        const char *absent; // in the thing lump
    } cases[] = {
        {"Thing 12\nHeight = 4294967296\n", {std::string("Line 3: ") + limited_up}, "HEIGHT = 0.0"},
        {"Thing 12\nHit points = 12345678901234567890\n", {std::string("Line 3: ") + limited_up},
         "SPAWNHEALTH = -1;"},
        {"Thing 12\nHit points = -12345678901234567890\n",
         {std::string("Line 3: ") + limited_down,
          "Line 3: bad value '-2147483648' for Hit points\n"},
         "SPAWNHEALTH = -"},
        {"Thing 4294967308\nHit points = 5\n",
         {std::string("Line 2: ") + limited_up, "Line 2: Illegal Thing number: 2147483647.\n"},
         "[IMP"},
        {"[CODEPTR]\nFRAME 4294967738 = Scream\n",
         {std::string("Line 3: ") + limited_up, "Line 3: illegal FRAME number: 2147483647\n"},
         "[IMP"},
        {"Thing 12\nBits = SOLID+0x100000000\n", {"Line 3: number out of range, 4294967295 used"},
         ""},
        // An unknown BEX section's keys are not read as the section before it.
        {"[CODEPTR]\nFRAME 5 = Look\n[NEWTHINGS]\nFRAME 442 = Scream\njunk\n"
         "Thing 1\nHit points = 150\n",
         {"Line 4: unknown BEX section [NEWTHINGS], skipping its lines.\n"},
         "[IMP"},
    };
    // The added first line shifts the line numbers in the expected messages by one.
    for (const auto &c : cases)
    {
        result_s r = Convert("# numbers\n" + c.patch);
        ASSERT_EQ(r.status, 0) << c.patch << r.error;
        for (const std::string &m : c.messages)
            EXPECT_TRUE(Has(r.messages, m)) << c.patch << "\n" << r.messages;
        // An empty `absent` means that there is nothing to check. It has to be skipped, since an
        // empty string is found in every text.
        if (c.absent[0])
        {
            EXPECT_FALSE(Has(r.wad.Text("QSLTHING"), c.absent)) << c.patch;
        }
    }

    // Flag bits up to 0xFFFFFFFF keep their pattern; the section after an
    // unknown one is read, and the unknown one warns once.
    result_s bits = Convert("# s\nPatch format = 5\nThing 12\nBits = 0x80000000\n");
    // 0x80000000 is above the largest int but still fits the 32 flag bits, so it is kept as a
    // pattern instead of being limited.
    EXPECT_FALSE(Has(bits.messages, "out of range")) << bits.messages;
    EXPECT_TRUE(Has(bits.messages, "Unconverted flags 0x80000000")) << bits.messages;
    result_s after = Convert("# s\n[NEWTHINGS]\nA = 1\nB = 2\nThing 1\nHit points = 150\n");
    EXPECT_TRUE(Has(after.wad.Text("QSLTHING"), "SPAWNHEALTH = 150;"));
    // The first and the last place being equal means at most one warning. They are equal as well
    // when there is none, which the next check rules out.
    EXPECT_EQ(after.messages.find("Warning"), after.messages.rfind("Warning")) << after.messages;
    EXPECT_TRUE(Has(after.messages, "Warning")) << after.messages;

    // Directive values are limited too, and then refused.
    result_s version = Convert("Vorn version = 4294967317\n");
    // 4294967317 is 2^32 + 21 and would wrap to the valid version 21. Limited to 2147483647 it is
    // refused, and the message puts the point before the last digit.
    EXPECT_EQ(version.status, 4);
    EXPECT_EQ(version.error, "Unknown vorn version found: V214748364.7\n");
}

// Fixes the exact limit: 4095 characters are read without a message, 4096 are cut.
TEST(DehPatch, VeryLongLinesAreCut)
{
    for (int length : {5000, 4096})
    {
        // "Hit points = 61" has 15 characters, so the spaces bring the line to exactly the wanted
        // length.
        std::string patch = "Thing 12\nHit points = 61" + std::string(length - 15, ' ') + "\n";
        result_s r = Convert(patch);
        EXPECT_TRUE(Has(r.messages, "Truncating very long line (#1).\n")) << length;
        // The value stands before the cut and must survive it.
        EXPECT_TRUE(Has(Entry(r.wad.Text("QSLTHING"), "IMP:3001"), "SPAWNHEALTH = 61;"));
    }
    result_s r = Convert("Thing 12\nHit points = 61" + std::string(4095 - 15, ' ') + "\n");
    EXPECT_FALSE(Has(r.messages, "Truncating"));
}

// The two counts of a Text line give the lengths of the old and the new text, which follow without
// a separator. The old text decides what is replaced: a sprite name, a sound name or a message.
TEST(DehPatch, TextReplacements)
{
    // Sprite rename (4 and 4), sound rename (6 and 6), a known language text.
    result_s r = Convert("Text 4 4\nTROOBOOM\nText 6 6\npistolbang12\n"
                         "Text 17 28\nPicked up a clip.You found some bullets here!!\n");
    // The sound name is given in lower case and written as DSBANG12. The old message has 17
    // characters, so the new one may have 21, which ends it at "bullet".
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(Has(Entry(r.wad.Text("QSLTHING"), "IMP:3001"), "BOOM:A:10:NORMAL:LOOKOUT"));
    EXPECT_TRUE(Has(r.wad.Text("QSLSFX"), "[PISTOL]\nLUMP_NAME = \"DSBANG12\";"));
    // Cut to the built-in text's length plus 4.
    EXPECT_TRUE(Has(r.wad.Text("QSLLANG"), "GotClip = \"You found some bullet\";"));
    // Messages that the patch leaves alone are not written.
    EXPECT_FALSE(Has(r.wad.Text("QSLLANG"), "AutoMap"));

    // Replacements span lines; line ends count as one character.
    result_s m = Convert("Text 20 9\nPicked up a\nstimpack.two\nlines\n");
    // "Picked up a", the line end and "stimpack" make 20 characters. The line end is part of the
    // old text, so it matches no message, and it is shown as \n in the warning.
    EXPECT_TRUE(Has(m.messages, "Cannot match text: \"Picked up a\\nstimpack\"\n"));
    result_s s = Convert("Text 21 9\nPicked up a stimpack.two\nlines\nThing 12\nSpeed = 3\n");
    // The new text runs over a line end, and the reader has to carry on right after its ninth
    // character: the Thing section that follows is still found.
    EXPECT_TRUE(Has(s.wad.Text("QSLLANG"), "GotStim = \"two\\n\"\n  \"lines\";"));
    EXPECT_TRUE(Has(Entry(s.wad.Text("QSLTHING"), "IMP:3001"), "SPEED = 3;"));

    // The old text is tidied before it is shown. Leading spaces go, double quotes become single
    // ones, and a run of seven equal letters shrinks to two. After 28 characters the rest becomes
    // "...", and a text of nothing but spaces is shown as <<EMPTY>>.
    struct
    {
        std::string old_text;
        const char *shown;
    } unmatched[] = {
        {"   \"quoted\"", "'quoted'"},
        {"aaaaaaab", "aab"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01..."},
        {"  ", "<<EMPTY>>"},
    };
    for (const auto &u : unmatched)
    {
        // The first count comes from the text itself, so a new case in the table cannot get it
        // wrong. The "x" is the one-character replacement.
        std::string patch = "Text " + std::to_string(u.old_text.size()) + " 1\n" + u.old_text + "x\n";
        result_s res = Convert(patch);
        EXPECT_TRUE(Has(res.messages, std::string("Cannot match text: \"") + u.shown + "\"\n"))
            << res.messages;
    }
}

TEST(DehPatch, TextBlocksEndingWithTheirLine)
{
    // The new text takes the line end as its last character; the line after
    // it is read as usual, and the buffer may end right there.
    const std::string block = "Text 17 10\nPicked up a clip.New clip.\n";
    // "New clip." has nine characters, so a count of 10 takes in the line end as well. With CR LF
    // the count is still 10, because the pair counts as one character. With a count of 9 the block
    // ends on the last byte of the buffer, which is still valid.
    struct
    {
        std::string patch;
        const char *in_lump; // the lump that shows what followed the block
        const char *text;
    } cases[] = {
        {block, "QSLLANG", "GotClip = \"New clip.\\n\"\n  \"\";"},
        {block + "Thing 12 (Imp)\nHit points = 61\n", "QSLTHING", "SPAWNHEALTH = 61;"},
        {block + "[STRINGS]\nGOTSTIM = Stim\n", "QSLLANG", "GotStim = \"Stim\";"},
        {block + "\nThing 12\nHit points = 61\n", "QSLTHING", "SPAWNHEALTH = 61;"},
        {"Text 17 10\r\nPicked up a clip.New clip.\r\nThing 12\r\nHit points = 61\r\n", "QSLTHING",
         "SPAWNHEALTH = 61;"},
        // Counts that end exactly at the buffer's end.
        {"Text 17 9\nPicked up a clip.New clip.", "QSLLANG", "GotClip = \"New clip.\";"},
        {"Text 17 9\nPicked up a clip.\nNew clip", "QSLLANG", "GotClip = \"\\n\"\n  \"New clip\";"},
    };
    for (const auto &c : cases)
    {
        result_s r = Convert("# test\n" + c.patch);
        ASSERT_EQ(r.status, 0) << c.patch << r.error;
        // The lump that is searched belongs to whatever follows the block, which shows that the
        // reader found its place again.
        EXPECT_TRUE(Has(r.wad.Text(c.in_lump), c.text)) << c.patch << "\n" << r.wad.Text(c.in_lump);
    }

    // The reproducer: a header, and an old text that matches nothing.
    result_s r = Convert("Patch File for DeHackEd v3.0\nPatch format = 5\n\n"
                         "Text 14 14\nABCD aborted.\nKRAG aborted.\n");
    EXPECT_EQ(r.status, 0) << r.error;
    // "ABCD aborted." has 13 characters, and the line end is the fourteenth. An old text without a
    // match is a warning, and the conversion still succeeds.
    EXPECT_TRUE(Has(r.messages, "Cannot match text: \"ABCD aborted.\\n\"\n"));

    // One character past the buffer's end is fatal.
    for (const char *past : {"Text 17 10\nPicked up a clip.New clip.", "Text 17 11\nPicked up a clip.New clip.\n"})
        EXPECT_EXIT(Convert(past), ::testing::ExitedWithCode(5),
                    "End of file while reading Text replacement.")
            << past;
}

TEST(DehPatch, BexStrings)
{
    // The backslash at the end of the line joins the next one. A comment line in between is
    // skipped, and the indent and the spaces after "more" are dropped, while the space before the
    // backslash stays.
    result_s r = Convert("[STRINGS]\nGOTCLIP = Two\\nlines \\\n"
                         "# a comment inside\n"
                         "     and more  \nNOSUCHKEY = x\n");
    std::string lang = r.wad.Text("QSLLANG");
    EXPECT_TRUE(Has(lang, "GotClip = \"Two\\n\"\n  \"lines and more\";\n")) << lang;
    EXPECT_TRUE(Has(r.messages, "Line 5: unknown BEX string name: NOSUCHKEY\n"));

    // A BEX string is kept whole, however long it is.
    std::string long_text(300, 'z');
    EXPECT_TRUE(Has(Convert("[STRINGS]\nGOTCLIP = " + long_text + "\n").wad.Text("QSLLANG"),
                    long_text));
}

// These errors end the process with code 5 instead of returning a status, so each conversion runs
// in a child process and its message is read from stderr.
TEST(DehPatch, FatalInputEndsTheConversion)
{
    // 4294967313 is 2^32 + 17 and would wrap to the harmless length 17; it must be refused as too
    // long. The other cases end inside a text, or overfill the space for a string or for its name.
    struct
    {
        std::string patch;
        const char *message;
    } cases[] = {
        {"Text 5 3\nabc", "End of file while reading Text replacement."},
        {"Text 5000 3\nabc\n", "Text string exceeds internal buffer length."},
        {"Text 4294967313 3\nabc\n", "Text string exceeds internal buffer length."},
        {"[STRINGS]\nGOTCLIP = abc\\\n", "End of file while reading Bex String replacement."},
        {"[STRINGS]\nGOTCLIP = " + std::string(1300, 'q') + "\n",
         "Bex String exceeds internal buffer length."},
        {"[STRINGS]\n" + std::string(120, 'K') + " = x\n", "Bex string name too long !"},
    };
    for (const auto &c : cases)
        EXPECT_EXIT(Convert(c.patch), ::testing::ExitedWithCode(5), c.message) << c.patch;
}

TEST(DehPatch, BinaryRelease166)
{
    // The edits below use zero-based records: thing 12 of a text patch is record 11 here, and word
    // 2 of a thing is its hit points.
    binary_patch_s p = BaseBinary(16);
    p.things[11 * 23 + 2] = 61;        // imp hit points
    p.things[1 * 23 + 1] = -1;         // a negative frame is refused
    p.frames[442 * 7 + 5] = 3;         // misc value of the imp's first state
    p.texts[446 - 1] = "Picked up a clip.";
    p.texts[437 - 1] = "A stimpack was here for you";

    result_s r = Convert(BinaryBytes(p, 16));
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_TRUE(Has(r.messages, "Detected binary patch file from DEHACKED v2.1\n"));
    EXPECT_TRUE(Has(r.messages, "Patch format 4, for VORN EXE 1.666\n"));
    EXPECT_TRUE(Has(r.messages, "Found illegal frame number: -1\n"));
    EXPECT_TRUE(Has(r.messages, "frame 442 has non-zero misc fields.\n"));

    std::string things = r.wad.Text("QSLTHING");
    EXPECT_TRUE(Has(Entry(things, "IMP:3001"), "SPAWNHEALTH = 61;"));
    // The refused frame was the zombieman's one change, so it has no entry.
    EXPECT_FALSE(Has(things, "[ZOMBIEMAN"));

    // The unchanged text is no replacement; the changed one is cut.
    std::string lang = r.wad.Text("QSLLANG");
    EXPECT_FALSE(Has(lang, "GotClip"));
    // The built-in text has 21 characters, so 25 are kept, which ends the new one at "for y".
    EXPECT_TRUE(Has(lang, "GotStim = \"A stimpack was here for y\";"));

    // A base text with CR LF line ends is the base text all the same. The
    // network prompt (text 320) is taken from a real patch's Text block.
    std::vector<text_block_s> blocks = TextBlocks(ReadRealPatch("chex.deh"));
    // This part runs just when the real patch gave enough blocks; without them it is skipped and
    // does not fail.
    if (blocks.size() > 67)
    {
        std::string crlf;
        // Turns LF into CR LF, so the text differs from the built-in one in its line ends and
        // nothing else.
        for (char c : blocks[67].old_text)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        p.texts[320 - 1] = crlf;
        EXPECT_FALSE(Has(Convert(BinaryBytes(p, 16)).wad.Text("QSLLANG"), "NewNetGame"));
        // One more character makes it a real change. This proves that the text is looked at, and
        // that the check before did not pass because it was ignored.
        p.texts[320 - 1] = crlf + "!";
        EXPECT_TRUE(Has(Convert(BinaryBytes(p, 16)).wad.Text("QSLLANG"), "NewNetGame"));
    }

    // Release 19 has no text table.
    binary_patch_s q = BaseBinary(19);
    // The record size is the same as in release 16; just the text table is gone.
    q.things[11 * 23 + 2] = 62;
    result_s r19 = Convert(BinaryBytes(q, 19));
    ASSERT_EQ(r19.status, 0);
    EXPECT_TRUE(Has(Entry(r19.wad.Text("QSLTHING"), "IMP:3001"), "SPAWNHEALTH = 62;"));
    EXPECT_TRUE(Has(r19.messages, "for VORN EXE 1.9\n"));
}

TEST(DehPatch, BinaryRelease12AndReallyOld)
{
    // v1.2 thing 1 is the imp; its spawn frame 32 is state 49 (the chaingun).
    binary_patch_s p = BaseBinary(12);
    // Release 12 records have 22 words. The edits use the numbers of that release, and the
    // expected lump shows that they were mapped.
    p.things[1 * 22 + 1] = 32;
    p.things[1 * 22 + 2] = 99;
    // Release 12 has 512 frames, so 511 is the highest number that can be mapped.
    p.things[2 * 22 + 1] = 600; // beyond the v1.2 frames
    // v1.2 frame 32: sprite 6 of v1.2 (CHGG), one tic, looping.
    p.frames[32 * 7 + 0] = 6;
    p.frames[32 * 7 + 2] = 1;
    // The frame names itself as the next one, so the imp's spawn group is a loop of one state.
    p.frames[32 * 7 + 4] = 32;
    result_s r = Convert(BinaryBytes(p, 12));
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_TRUE(Has(r.messages, "Found illegal V1.2 frame number: 600\n"));
    // The zeroed tables of this patch clear the editor numbers too.
    std::string imp = Entry(r.wad.Text("QSLTHING"), "IMP:0");
    EXPECT_TRUE(Has(imp, "SPAWNHEALTH = 99;"));
    EXPECT_TRUE(Has(imp, "CHGG:A:1:NORMAL:NOTHING")) << imp;

    // This layout has no header line. It starts with the release byte 12 and the format byte 1,
    // and goes straight on to things, ammo and weapons. The 48 words are the 8 weapons with 6
    // words each; frames, sounds and sprites are absent.
    std::string old_patch = "\x0c\x01" + Words(p.things) + Words(p.ammo) +
                            Words(std::vector<int>(48, 0));
    result_s o = Convert(old_patch);
    ASSERT_EQ(o.status, 0) << o.error;
    EXPECT_TRUE(Has(o.messages, "Detected really old patch file from DEHACKED v1.2\n"));
    EXPECT_TRUE(Has(o.messages, "Patch format 1, for VORN EXE 1.2\n"));
    EXPECT_TRUE(Has(Entry(o.wad.Text("QSLTHING"), "IMP:0"), "SPAWNHEALTH = 99;"));
}

TEST(DehPatch, TruncatedBinaryPatches)
{
    binary_patch_s p = BaseBinary(19);
    // The first cut below keeps the 30 header bytes, five things of 23 * 4 = 92 bytes and 7 bytes
    // of the sixth, so the reader runs out in the middle of a record.
    std::string bytes = BinaryBytes(p, 19);

    // Ending inside the thing table stops at the next record.
    EXPECT_EXIT(Convert(bytes.substr(0, 30 + 23 * 4 * 5 + 7)), ::testing::ExitedWithCode(5),
                "File error reading binary thing table.");

    // Ending inside the last table is accepted with what was read.
    result_s r = Convert(bytes.substr(0, bytes.size() - 10));
    // With no text table in release 19 the sprite table comes last. Ten bytes less take away its
    // last two words and half of the one before.
    EXPECT_EQ(r.status, 0);
}
}

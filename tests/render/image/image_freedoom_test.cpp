// The image system over each Freedoom IWAD with our resource WAD and
// definitions, checked against the test's own reading of the WAD files:
// flat and texture lists, clean decoding of every picture, masked textures
// exactly where the patches leave gaps, and sprite frames with rotation
// counts as the lump names give them. ImageDump also writes every flat,
// texture and sprite frame of freedoom2 as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "plib/image_png.h"
#include "qsl/main.h"
#include "qsl/states.h"
#include "src/engine/e_dirs.h"
#include "src/render/w_sprite.h"
#include "tests/render/image/image_harness.h"
#include "tests/support/wad_reader.h"

using namespace image_test;

namespace
{
// Reads the same WAD files twice and compares the results. Scan turns the raw lumps into a scan_s,
// while the fixture's SetUp mounts the files and runs the engine's start-up over them; the tests
// then hold the engine's global lists (real_flats, real_textures, real_sprites, sprites) against
// that scan. Scan must be given the paths in mount order, because its file indexes are compared
// with those of W_GetFileForLump. ImageDump builds on the same fixture and does its work only when
// KRAG_IMAGE_DUMP is set.
const std::string content_dir = KRAG_GAME_DIR;

// Sprites our definitions name that Freedoom does not ship, and those only
// the sequel's IWAD has.
const std::set<std::string> missing_sprites = {"WUNK", "DOGS", "NULL"};
const std::set<std::string> sequel_sprites = {
    "BBRN", "BOS2", "BRS1", "BSPI", "CPOS", "FATB", "FATT", "FBXP", "FIRE",
    "HDB1", "HDB2", "HDB3", "HDB4", "HDB5", "HDB6", "MEGA", "PAIN", "POB1",
    "POB2", "SGN2", "SHT2", "SKEL", "SSWV", "TLMP", "TLP2", "VILE"};

// Little-endian and signed, so the bytes F8 FF give -8, as patch offsets need. The casts to
// unsigned char stop a byte of 128 or more from spreading its sign over the other one. Both bytes
// must lie inside the string, since nothing here checks it.
int Get16(const std::string &d, size_t at)
{
    return (int16_t)((unsigned char)d[at] | (unsigned char)d[at + 1] << 8);
}

int Get32(const std::string &d, size_t at)
{
    // The top byte is widened to unsigned before its shift, because shifting a byte of 128 or more
    // by 24 would not fit in an int.
    return (int)((unsigned char)d[at] | (unsigned char)d[at + 1] << 8 | (unsigned char)d[at + 2] << 16 |
                 (unsigned)(unsigned char)d[at + 3] << 24);
}

// Exact lengths, not a minimum. An inner end marker such as F1_END keeps the 'F' tag from
// ScanFile, and it is its zero length that keeps it out of scan.flats.
bool IsFlatSize(size_t n)
{
    return n == 4096 || n == 4160 || n == 8192 || n == 16384 || n == 65536 || n == 262144 || n == 1048576;
}

// The test's own reading of the mounted files, lump by lump.
struct scan_s
{
    // name -> (file, index in file) of the newest flat
    std::map<std::string, std::pair<int, int>> flats;
    // texture name -> (width, height, covered pixels) of the newest file's
    struct texture_s
    {
        int width, height;
        // Pixels reached by at least one patch. Overlaps count once, so a value below width *
        // height means the texture has gaps.
        long covered;
    };
    std::map<std::string, texture_s> textures;
    // per file: sprite lump names
    std::vector<std::vector<std::string>> sprite_lumps;
};

// The two vectors run in parallel: range[i] belongs to lumps[i]. Scan keeps pointers into the lump
// data, so a file must stay in place while it is being used.
struct scanned_file_s
{
    std::vector<krag_test::wad_lump_s> lumps;
    std::vector<char> range;  // 'F' flat, 'S' sprite, 0 other, per lump
};

// One pass with a running state: `in` is the range the next lump falls in, and `here` is the tag
// of the current one.
scanned_file_s ScanFile(const std::string &path)
{
    scanned_file_s f;
    f.lumps = krag_test::ReadWadLumps(path);
    char in = 0;
    for (const auto &lump : f.lumps)
    {
        const std::string &n = lump.name;
        // Taken before a marker changes `in`, then cleared for start markers and outer end markers
        // so that they are not counted as content. An inner start such as F1_START clears only its
        // own tag; the lumps after it remain 'F'.
        char here = in;
        if (n == "F_START" || n == "FF_START")
            in = 'F', here = 0;
        else if (n == "S_START" || n == "SS_START")
            in = 'S', here = 0;
        else if (n == "F_END" || n == "FF_END" || n == "S_END" || n == "SS_END")
            in = 0, here = 0;
        else if (n.size() == 8 && n.compare(2, 6, "_START") == 0)
            here = 0;
        f.range.push_back(here);
    }
    return f;
}

// Marks what the patch's posts cover, clipped to the texture, as the
// engine's reader must draw them.
void Cover(std::vector<char> &covered, int tw, int th, const std::string &patch, int ox, int oy)
{
    // A patch begins with its width; from byte 8 on there is one 4-byte offset per column, leading
    // to that column's posts.
    int pw = Get16(patch, 0);
    for (int c = 0; c < pw; c++)
    {
        int x = ox + c;
        if (x < 0 || x >= tw)
            continue;
        size_t at = (size_t)Get32(patch, 8 + c * 4);
        // A post is a top row, a length, one pad byte, the pixels and another pad byte; 255 as top
        // row ends the column. The bound on `at` also keeps the subtraction for `avail` from
        // wrapping below zero.
        while (at + 3 <= patch.size() && (unsigned char)patch[at] != 255)
        {
            int top = oy + (unsigned char)patch[at];
            int len = (unsigned char)patch[at + 1];
            // Cuts a post that runs past the end of the lump. With a post at 100, a length of 5
            // and a lump of 106 bytes, only 3 pixels count and the column ends there.
            int avail = (int)std::min<size_t>(len, patch.size() - (at + 3));
            for (int i = 0; i < avail; i++)
                if (top + i >= 0 && top + i < th)
                    covered[(top + i) * tw + x] = 1;
            if (avail < len)
                break;
            // Steps over the header, pixels and closing pad: a post at 100 with 5 pixels is
            // followed by one at 109.
            at += len + 4;
        }
    }
}

scan_s Scan(const std::vector<std::string> &paths)
{
    scan_s scan;
    // All files are read before any texture is worked out, because a texture may use a patch from
    // another file. The vector does not change after this loop, so the pointers into it hold.
    std::vector<scanned_file_s> files;
    for (const std::string &p : paths)
        files.push_back(ScanFile(p));

    // A patch is the first lump of its name outside the flat ranges.
    auto find_patch = [&files](const std::string &name) -> const std::string * {
        // Files are tried in mount order, so the earliest one with the name wins, unlike flats and
        // textures, where a later file replaces an earlier one. Case is ignored because the PNAMES
        // entries are kept as spelled.
        for (const scanned_file_s &f : files)
            for (size_t i = 0; i < f.lumps.size(); i++)
                if (f.range[i] != 'F' && strncasecmp(f.lumps[i].name.c_str(), name.c_str(), 8) == 0)
                    return &f.lumps[i].data;
        return nullptr;
    };

    for (int fi = 0; fi < (int)files.size(); fi++)
    {
        const scanned_file_s &f = files[fi];
        // Added for each file, even one without sprites and before the `continue` below, so that
        // an index into sprite_lumps is also a file index.
        scan.sprite_lumps.emplace_back();
        const std::string *pnames = nullptr;
        std::vector<const std::string *> texture_lumps;
        for (size_t i = 0; i < f.lumps.size(); i++)
        {
            const auto &lump = f.lumps[i];
            if (f.range[i] == 'F' && IsFlatSize(lump.data.size()))
                scan.flats[lump.name] = {fi, (int)i};
            if (f.range[i] == 'S')
                scan.sprite_lumps.back().push_back(lump.name);
            if (lump.name == "PNAMES")
                pnames = &lump.data;
        }
        // TEXTURE2 is queued after TEXTURE1, so where both define a name the entry from TEXTURE2
        // stays.
        for (const char *t : {"TEXTURE1", "TEXTURE2"})
            for (const auto &lump : f.lumps)
                if (lump.name == t)
                    texture_lumps.push_back(&lump.data);
        if (!pnames)
            continue;
        std::vector<std::string> names;
        // Names fill fixed 8-byte fields and have no terminator when all eight are used, hence
        // strnlen.
        for (int i = 0; i < Get32(*pnames, 0); i++)
            names.emplace_back(pnames->c_str() + 4 + i * 8, strnlen(pnames->c_str() + 4 + i * 8, 8));

        for (const std::string *tl : texture_lumps)
            for (int t = 0; t < Get32(*tl, 0); t++)
            {
                // The lump starts with a count and a table of offsets. Each entry has its name at
                // 0, width at 12, height at 14, patch count at 20 and 10-byte patch records from
                // 22.
                size_t at = (size_t)Get32(*tl, 4 + t * 4);
                std::string name(tl->c_str() + at, strnlen(tl->c_str() + at, 8));
                for (char &ch : name)
                    ch = (char)toupper((unsigned char)ch);
                int w = Get16(*tl, at + 12), h = Get16(*tl, at + 14);
                bool sky = name.compare(0, 3, "SKY") == 0;
                std::vector<char> covered((size_t)w * h, 0);
                bool dropped = false;
                for (int p = 0; p < Get16(*tl, at + 20); p++)
                {
                    size_t pat = at + 22 + p * 10;
                    int ox = Get16(*tl, pat), oy = Get16(*tl, pat + 2);
                    // `at` throws on an index beyond PNAMES, which fails the test instead of
                    // reading stray memory.
                    const std::string *patch = find_patch(names.at(Get16(*tl, pat + 4)));
                    if (!patch)
                    {
                        // One patch that cannot be found drops the whole texture; an entry of that
                        // name from an earlier file then stays in the map.
                        dropped = true;
                        break;
                    }
                    // A sky's patch with a negative y offset is drawn from row 0. A 128-row patch
                    // at -8 in a 128-row sky would otherwise leave rows 120 to 127 uncovered and
                    // count as a gap.
                    Cover(covered, w, h, *patch, ox, sky && oy < 0 ? 0 : oy);
                }
                if (dropped)
                    continue;
                long count = 0;
                for (char c : covered)
                    count += c;
                scan.textures[name] = {w, h, count};
            }
    }
    return scan;
}

class FreedoomImages : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body does not run, so nothing is mounted for
        // an absent IWAD.
        if (!krag_test::HaveFile(GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
        // This order gives the file indexes: 0 is the IWAD, 1 our resource WAD. The mount and Scan
        // both use it.
        paths = {GetParam(), content_dir + "/KRAG2.wad"};
        krag_test::Mount({{paths[0], FILEKIND_IWAD}, {paths[1], FILEKIND_KRAG}}, cache.Path());
        strict_errors = false;
        // The tests search the log for start-up warnings, so this is cleared before start-up runs.
        no_warnings = false;
        game_dir = content_dir;
        log = krag_test::Printed([] {
            QSL_Init(204);
            QSL_SetWhere(content_dir + "/vorn_qsl");
            W_InitImages();
            V_InitPalette();
            W_InitFlats();
            W_InitTextures();
            W_ReadQSL();
            QSL_CleanUp();
            W_ImageCreateUser();
            W_InitSprites();
        });
        scan = Scan(paths);
    }

    // The std::string makes this a comparison of text; two plain char pointers would compare
    // addresses.
    bool Episodic() const { return std::string(GetParam()) == krag_test::FREEDOOM1; }

    // Frame f of a sprite is made by the newest file with a lump for it;
    // the rotation characters there decide its count.
    int ExpectedRotations(const std::string &sprite, int frame) const
    {
        char letter = (char)('A' + frame);
        // Goes from newest to oldest and stops at the first file with a lump for the frame, so
        // rotations from different files are not added together.
        for (int fi = (int)scan.sprite_lumps.size() - 1; fi >= 0; fi--)
        {
            int rots = 0;
            for (const std::string &n : scan.sprite_lumps[fi])
            {
                if (n.compare(0, 4, sprite) != 0)
                    continue;
                // After the four-letter sprite name come pairs of frame letter and rotation:
                // TROOA2A8 holds A2 and A8, so one lump can serve two rotations.
                for (size_t at = 4; at + 2 <= n.size(); at += 2)
                {
                    if (n[at] != letter)
                        continue;
                    char r = n[at + 1];
                    // Rotation 0 means one view for all angles, 1 to 8 a set of eight, and
                    // anything else a set of sixteen. The largest wins, so lumps ending in A1 and
                    // A9 give 16.
                    int want = r == '0' ? 1 : (r >= '1' && r <= '8') ? 8 : 16;
                    rots = std::max(rots, want);
                }
            }
            if (rots)
                return rots;
        }
        // Zero tells the caller that no mounted file has this frame.
        return 0;
    }

    std::vector<std::string> paths;
    krag_test::temp_dir_c cache;
    std::string log;
    scan_s scan;
};

// Keeps the list's order and hands out plain pointers, which the caller must not free.
std::vector<const image_c *> OfSource(const image_list_c &list, int source_type)
{
    std::vector<const image_c *> out;
    for (const image_c *image : list)
        if (image->source_type == source_type)
            out.push_back(image);
    return out;
}

// Looks only at the w by h picture but steps rows by block.width, since the block can be wider
// than the picture. It reads one byte per pixel, so it fits palette-indexed blocks only.
bool HasHole(const plib::image_data_c &block, int w, int h)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (block.pixels[y * block.width + x] == TRANS_PIXEL)
                return true;
    return false;
}
}

TEST_P(FreedoomImages, FlatAndTextureListsMatchTheWadFiles)
{
    std::vector<const image_c *> flats = OfSource(real_flats, IMSRC_Flat);
    // Keyed by name, so a flat listed twice collapses to one entry and the size check below
    // catches it.
    std::map<std::string, int> flat_lumps;
    for (const image_c *f : flats)
        flat_lumps[f->name] = f->source.flat.lump;
    EXPECT_EQ(flats.size(), scan.flats.size());
    EXPECT_EQ(flat_lumps.size(), flats.size()) << "a flat name twice";
    for (const auto &entry : scan.flats)
    {
        // Must stop the test here: the lookup on the next line would otherwise insert a missing
        // name with lump 0.
        ASSERT_TRUE(flat_lumps.count(entry.first)) << entry.first;
        EXPECT_EQ(W_GetFileForLump(flat_lumps[entry.first]), entry.second.first) << entry.first;
    }

    std::vector<const image_c *> textures = OfSource(real_textures, IMSRC_Texture);
    EXPECT_EQ(textures.size(), scan.textures.size());
    for (const image_c *t : textures)
    {
        ASSERT_TRUE(scan.textures.count(t->name)) << t->name;
        const auto &want = scan.textures.at(t->name);
        EXPECT_EQ(t->actual_w, want.width) << t->name;
        EXPECT_EQ(t->actual_h, want.height) << t->name;
    }
    EXPECT_EQ(log.find("Missing patch"), std::string::npos) << log;
}

TEST_P(FreedoomImages, EveryPictureDecodesAndGapsMakeMaskedTextures)
{
    int masked = 0, solid = 0;
    for (const image_c *t : OfSource(real_textures, IMSRC_Texture))
    {
        auto block = Read(t);
        const auto &want = scan.textures.at(t->name);
        // A 64 by 128 texture has 8192 pixels; with 8000 covered it must show a hole, with 8192 it
        // must not.
        bool gaps = want.covered < (long)want.width * want.height;
        EXPECT_EQ(HasHole(*block, t->actual_w, t->actual_h), gaps) << t->name;
        (gaps ? masked : solid)++;
    }
    // These minimums keep the loop from passing because the list was empty or every texture fell
    // on one side.
    EXPECT_GT(solid, 100);
    EXPECT_GT(masked, 5);

    for (const image_c *f : OfSource(real_flats, IMSRC_Flat))
        EXPECT_FALSE(HasHole(*Read(f), f->actual_w, f->actual_h)) << f->name;

    int sprite_images = 0;
    for (const image_c *s : real_sprites)
    {
        auto block = Read(s);
        EXPECT_EQ(block->width, s->total_w) << s->name;
        sprite_images++;
    }
    EXPECT_GT(sprite_images, 300);

    // Every patch of the texture directory read as a graphic.
    for (const auto &df : data_files)
        for (int i = 0; i < df->patch_lumps.GetSize(); i++)
            if (const image_c *g = W_ImageLookup(W_GetLumpName((int)df->patch_lumps[i]), INS_Graphic,
                                                 ILF_Null | ILF_Exact))
                Read(g);
}

TEST_P(FreedoomImages, EverySpriteOfOurStatesHasFramesWithTheirRotations)
{
    std::set<std::string> without;
    // Entry 0 is left out, as in the other loops over sprites and states.
    for (int i = 1; i < numsprites; i++)
    {
        const spritedef_c *def = sprites[i].get();
        std::string name = def->name;
        bool exempt = missing_sprites.count(name) || (Episodic() && sequel_sprites.count(name));
        if (exempt)
            continue;
        if (def->numframes == 0)
        {
            // Collected rather than failed at once, so that one run names every sprite without
            // frames.
            without.insert(name);
            continue;
        }
        for (int f = 0; f < def->numframes; f++)
        {
            int rots = ExpectedRotations(name, f);
            const spriteframe_c *frame = W_GetSpriteFrame(i, f);
            if (rots == 0)
            {
                // Start-up warns of every such gap in a sprite's frames.
                ADD_FAILURE() << name << " has no frame " << (char)('A' + f)
                              << " though our states reach it";
                // Still checks that the engine agrees the frame is absent, and did not make one
                // up.
                EXPECT_EQ(frame, nullptr) << name << " frame " << f;
                continue;
            }
            // Stops the test on null, because the next line reads through the pointer.
            ASSERT_TRUE(frame) << name << " frame " << f;
            EXPECT_EQ(frame->rots, rots) << name << " frame " << f;
        }
    }
    std::string list;
    for (const std::string &n : without)
        list += n + " ";
    EXPECT_TRUE(without.empty()) << list;
    EXPECT_EQ(log.find("frames in sprite"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Iwads, FreedoomImages,
                         ::testing::Values(krag_test::FREEDOOM1, krag_test::FREEDOOM2));

namespace
{
// The block as RGBA through the main palette, the transparent index clear.
void SavePng(const plib::image_data_c &block, int w, int h, const std::string &path)
{
    // Always four bytes per pixel, whatever the block holds, so indexed, RGB and RGBA pictures
    // share one save path.
    plib::image_data_c out(w, h, 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            unsigned char *d = out.pixels + (y * w + x) * 4;
            if (block.bpp == 1)
            {
                // One-byte pixels are palette indexes: the colour comes from the first palette,
                // and only TRANS_PIXEL gets alpha 0.
                int p = block.pixels[y * block.width + x];
                memcpy(d, playpal_data[0][p], 3);
                d[3] = p == TRANS_PIXEL ? 0 : 255;
            }
            else
            {
                const unsigned char *s = block.pixels + (y * block.width + x) * block.bpp;
                memcpy(d, s, 3);
                d[3] = block.bpp == 4 ? s[3] : 255;
            }
        }
    FILE *fp = fopen(path.c_str(), "wb");
    // ASSERT leaves only this helper, so the dump records the failure and goes on to the next
    // picture.
    ASSERT_TRUE(fp) << path;
    EXPECT_TRUE(plib::PNG_Save(fp, &out, 6));
    fclose(fp);
}

// 1 + the highest frame a sprite state shows, by sprite name.
std::map<std::string, int> FramesOfOurStates()
{
    std::map<std::string, int> frames;
    // Model states are passed over, since their frame number does not pick a sprite frame.
    for (int i = 1; i < num_states; i++)
        if (!(states[i].flags & STATEF_MODEL) && states[i].sprite > 0)
        {
            int &n = frames[qsl_sprite_names[states[i].sprite]];
            // A new map entry starts at 0, so states showing frames 0, 3 and 1 leave 4.
            n = std::max(n, states[i].frame + 1);
        }
    return frames;
}
}

class ImageDump : public FreedoomImages
{
protected:
    void SetUp() override
    {
        // Checked before the base SetUp, so an ordinary run does not load the WAD files for
        // nothing.
        dir = getenv("KRAG_IMAGE_DUMP");
        if (!dir)
            GTEST_SKIP() << "set KRAG_IMAGE_DUMP to a directory to write the pictures";
        FreedoomImages::SetUp();
    }

    const char *dir = nullptr;
};

TEST_P(ImageDump, WritesEveryFlatTextureAndSpriteFrame)
{

    std::map<std::string, int> frames = FramesOfOurStates();
    std::set<std::pair<std::string, int>> scanned_frames;
    for (const auto &file : scan.sprite_lumps)
        for (const std::string &n : file)
            for (size_t at = 4; at + 2 <= n.size(); at += 2)
            {
                // Counts only frames our states reach, to match what the engine is expected to
                // build. Being a set, it holds a frame once however many rotations it has:
                // TROOA2A8 adds TROO frame 0 a single time.
                std::string sprite = n.substr(0, 4);
                int f = n[at] - 'A';
                if (frames.count(sprite) && f >= 0 && f < frames[sprite] && strchr("0123456789ABCDEFG", n[at + 1]))
                    scanned_frames.insert({sprite, f});
            }

    std::string base = dir;
    // The results are not checked, so directories left from an earlier run do no harm; the base
    // directory itself must already exist.
    for (const char *sub : {"/flats", "/textures", "/sprites"})
        mkdir((base + sub).c_str(), 0755);

    std::vector<const image_c *> flats = OfSource(real_flats, IMSRC_Flat);
    std::vector<const image_c *> textures = OfSource(real_textures, IMSRC_Texture);
    for (const image_c *f : flats)
        SavePng(*Read(f), f->actual_w, f->actual_h, base + "/flats/" + f->name + ".png");
    for (const image_c *t : textures)
        SavePng(*Read(t), t->actual_w, t->actual_h, base + "/textures/" + t->name + ".png");

    int sprite_frames = 0;
    std::set<const image_c *> written;
    for (int i = 1; i < numsprites; i++)
        for (int f = 0; f < sprites[i]->numframes; f++)
        {
            const spriteframe_c *frame = W_GetSpriteFrame(i, f);
            if (!frame)
                continue;
            sprite_frames++;
            // Several rotations may point to the same image, so `written` lets each be saved once.
            // sprite_frames counts frames, not images.
            for (const image_c *image : frame->images)
                if (image && written.insert(image).second)
                    SavePng(*Read(image), image->actual_w, image->actual_h,
                            base + "/sprites/" + image->name + ".png");
        }

    printf("freedoom images: %zu flats (scan %zu), %zu textures (scan %zu), %d sprite frames (scan %zu)\n",
           flats.size(), scan.flats.size(), textures.size(), scan.textures.size(), sprite_frames,
           scanned_frames.size());
    printf("written to %s/flats, %s/textures and %s/sprites\n", dir, dir, dir);
    // Compared after the writing, so the pictures are there to look at even when the counts
    // differ.
    EXPECT_EQ(flats.size(), scan.flats.size());
    EXPECT_EQ(textures.size(), scan.textures.size());
    EXPECT_EQ((size_t)sprite_frames, scanned_frames.size());
}

// ImageDump is a suite of its own and does not take over the parameters given to FreedoomImages,
// so it needs this line to run at all.
INSTANTIATE_TEST_SUITE_P(Freedoom2, ImageDump, ::testing::Values(krag_test::FREEDOOM2));

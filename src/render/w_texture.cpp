// Flats and composite wall textures at start-up: every WAD's flat list and
// its TEXTURE1/TEXTURE2 lumps over its PNAMES, checked against their lump
// lengths, and one image per name from the newest WAD that has it.
#include "src/render/w_texture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "src/engine/e_main.h"
#include "src/system/i_system.h"
#include "src/render/w_image.h"
#include "src/render/w_image_local.h"
#include "src/engine/w_wad.h"

// Both start-up passes gather candidates from every file, sort them so that equal names stand
// together in load order, and hand only the last of each run to the image code. W_InitTextures
// first turns the texture lumps into records owned by all_texturedefs and lists them per file in
// tex_sets. The sets keep replaced and unusable definitions too, in lump order, because
// W_FindTextureSequence relies on the original positions. The lookups only read tex_sets, so they
// find nothing before W_InitTextures has run, and that must happen once, on an empty array.
texset_array_c tex_sets;

// Texture definitions live for the whole run; sets and images point at
// them.
static std::vector<std::unique_ptr<texturedef_s>> all_texturedefs;

void W_InitFlats()
{
    I_Printf("W_InitFlats...\n");

    std::vector<int> lumps;
    for (int file = 0; file < W_GetNumFiles(); file++)
    {
        plib::u32array_c &list = W_GetListLumps(file, LMPLST_Flats);
        for (int i = 0; i < list.GetSize(); i++)
            lumps.push_back((int)list[i]);
    }
    if (lumps.empty())
        I_Error("No flats found !  Make sure the chosen IWAD is valid.\n");

    // By name, then by lump number; of equal names only the last loaded.
    std::sort(lumps.begin(), lumps.end(), [](int a, int b) {
        int cmp = strcmp(W_GetLumpName(a), W_GetLumpName(b));
        return cmp != 0 ? cmp < 0 : a < b;
    });
    std::vector<int> newest;
    // An entry stays when it is the last one or its right neighbour has another name: of lumps 5
    // and 90 named FLAT1 and lump 7 named FLAT2, 90 and 7 remain.
    for (size_t i = 0; i < lumps.size(); i++)
        if (i + 1 == lumps.size() || strcmp(W_GetLumpName(lumps[i]), W_GetLumpName(lumps[i + 1])) != 0)
            newest.push_back(lumps[i]);

    W_ImageCreateFlats(newest.data(), (int)newest.size());
}

namespace
{
[[noreturn]] void BadDirectory()
{
    I_Error("W_InitTextures: bad texture directory");
}

// A count at the start of a lump whose entries of `entry_size` bytes must
// follow it within the lump.
int CountedEntries(const unsigned char *data, int length, int entry_size)
{
    // The count itself takes four bytes, so this test must come before it is read.
    if (length < 4)
        BadDirectory();
    int count = W_LumpLe32(data);
    // The product is taken in 64 bits: 0x20000000 entries of 8 bytes would wrap to 0 in 32 bits
    // and pass. A negative count would pass the length test as well, hence its own check.
    if (count < 0 || 4 + (int64_t)count * entry_size > length)
        BadDirectory();
    return count;
}

// The PNAMES names with their lump numbers, -1 for a name with no lump.
struct patch_names_s
{
    std::vector<std::string> names;
    std::vector<int> lumps;
};

// Copies the names into strings, so the lump can be released before any texture is read. A
// texture's patch index selects the same position in both vectors.
patch_names_s ReadPatchNames(int pnames)
{
    const unsigned char *data = static_cast<const unsigned char *>(W_CacheLumpNum2(pnames));
    int count = CountedEntries(data, W_LumpLength(pnames), 8);

    patch_names_s result;
    for (int i = 0; i < count; i++)
    {
        const char *entry = reinterpret_cast<const char *>(data + 4 + i * 8);
        // A name that fills all eight bytes has no terminator, so the length is bounded.
        result.names.emplace_back(entry, strnlen(entry, 8));
        result.lumps.push_back(W_CheckNumForTexPatch(result.names.back().c_str()));
    }
    W_DoneWithLump(data);
    return result;
}

// The header fields read below are the name at 0, the scales at 10 and 11, the size at 12 and 14
// and the patch count at 20; the patch records follow directly.
constexpr int TEXTURE_HEAD = 22;
constexpr int TEXTURE_PATCH = 10;

void ReadTextureLump(int lump, int file, int palette, const patch_names_s &pnames,
                     texture_set_c *set)
{
    const unsigned char *data = static_cast<const unsigned char *>(W_CacheLumpNum2(lump));
    int length = W_LumpLength(lump);
    int count = CountedEntries(data, length, 4);

    for (int t = 0; t < count; t++)
    {
        int offset = W_LumpLe32(data + 4 + t * 4);
        // The header must lie within the lump before the patch count at its end can be read. With
        // the count known, the patches are checked too: 3 patches need 22 + 30 = 52 bytes from the
        // offset.
        if (offset < 0 || (int64_t)offset + TEXTURE_HEAD > length)
            BadDirectory();
        const unsigned char *rec = data + offset;
        int patchcount = W_LumpLe16(rec + 20);
        if (patchcount < 0 || (int64_t)offset + TEXTURE_HEAD + (int64_t)patchcount * TEXTURE_PATCH > length)
            BadDirectory();

        // The set keeps a plain pointer, which stays valid when all_texturedefs grows because only
        // the owning pointers move.
        all_texturedefs.emplace_back(new texturedef_s);
        texturedef_s *tdef = all_texturedefs.back().get();
        memcpy(tdef->name, rec, 8);
        tdef->name[8] = 0;
        // Upper case lets the strcmp calls of W_InitTextures treat names that differ only in case
        // as the same texture.
        for (char *c = tdef->name; *c; c++)
            *c = (char)toupper((unsigned char)*c);

        if (patchcount == 0)
            I_Error("W_InitTextures: Texture '%.8s' has no patches", tdef->name);
        int width = W_LumpLe16(rec + 12);
        int height = W_LumpLe16(rec + 14);
        if (width < 1)
            I_Error("W_InitTextures: Texture '%.8s' has zero width", tdef->name);
        if (height < 1)
            I_Error("W_InitTextures: Texture '%.8s' has zero height", tdef->name);

        tdef->width = (uint16_t)width;
        tdef->height = (uint16_t)height;
        tdef->scale_x = rec[10];
        tdef->scale_y = rec[11];
        tdef->file = (int16_t)file;
        tdef->palette_lump = palette;
        tdef->patchcount = (int16_t)patchcount;

        // A sky is drawn from its top, so nothing may hang above it.
        bool sky = strncmp(tdef->name, "SKY", 3) == 0;
        for (int p = 0; p < patchcount; p++)
        {
            const unsigned char *mp = rec + TEXTURE_HEAD + p * TEXTURE_PATCH;
            texpatch_s patch;
            patch.originx = W_LumpLe16(mp);
            patch.originy = W_LumpLe16(mp + 2);
            if (sky && patch.originy < 0)
                patch.originy = 0;
            int index = W_LumpLe16(mp + 4);
            if (index < 0 || index >= (int)pnames.lumps.size())
            {
                I_Warning("Bad patch index %d in texture '%.8s'\n", index, tdef->name);
                // The count, not the size of the patches vector, marks the texture as unusable:
                // patches read before the bad one stay in the vector.
                tdef->patchcount = 0;
                break;
            }
            patch.patch = pnames.lumps[index];
            if (patch.patch < 0)
            {
                I_Warning("Missing patch '%.8s' in texture '%.8s'\n", pnames.names[index].c_str(),
                          tdef->name);
                tdef->patchcount = 0;
                break;
            }
            tdef->patches.push_back(patch);
        }
        // A definition with a missing patch is listed as well, so the positions of its neighbours
        // in the set do not shift.
        set->textures.push_back(tdef);
    }
    // Taken from the vector's size, so a second call for the same set counts the textures of both
    // lumps.
    set->num_tex = (int)set->textures.size();
    W_DoneWithLump(data);
}

}

void W_InitTextures()
{
    I_Printf("W_InitTextures...\n");
    SYS_ASSERT(tex_sets.GetSize() == 0);

    int files = W_GetNumFiles();
    for (int file = 0; file < files; file++)
    {
        E_LocalProgress(file, files);

        wadtex_resource_c res;
        W_GetTextureLumps(file, &res);
        if (res.pnames < 0)
            continue;
        // A file with only the second lump is treated as if it were the first; after this, a
        // negative texture1 means the file has neither.
        if (res.texture1 < 0)
        {
            res.texture1 = res.texture2;
            res.texture2 = -1;
        }
        if (res.texture1 < 0)
            continue;

        patch_names_s pnames = ReadPatchNames(res.pnames);

        auto *set = new texture_set_c;
        tex_sets.Append(set);
        for (int lump : {res.texture1, res.texture2})
            if (lump >= 0)
                ReadTextureLump(lump, file, res.palette, pnames, set);
    }

    if (tex_sets.GetSize() == 0)
        I_Error("No textures found !  Make sure the chosen IWAD is valid.\n");

    // Unusable definitions are left out before the names are compared, so a newer texture with a
    // missing patch does not hide an older complete one of the same name.
    std::vector<texturedef_s *> defs;
    for (int s = 0; s < tex_sets.GetSize(); s++)
        for (texturedef_s *tdef : tex_sets[s]->textures)
            if (tdef->patchcount > 0)
                defs.push_back(tdef);

    // By name, then by file; of equal names only the newest file's.
    std::stable_sort(defs.begin(), defs.end(), [](const texturedef_s *a, const texturedef_s *b) {
        // Two definitions of one name in the same file compare equal, and the stable sort keeps
        // their set order: the later one, such as TEXTURE2's over TEXTURE1's, wins.
        int cmp = strcmp(a->name, b->name);
        return cmp != 0 ? cmp < 0 : a->file < b->file;
    });
    std::vector<texturedef_s *> newest;
    for (size_t i = 0; i < defs.size(); i++)
        if (i + 1 == defs.size() || strcmp(defs[i]->name, defs[i + 1]->name) != 0)
            newest.push_back(defs[i]);

    if (!newest.empty())
        W_ImageCreateTextures(newest.data(), (int)newest.size());
}

// Names are compared without regard to case over at most eight characters. The end must stand
// strictly after the start, and both outputs are left untouched when -1 is returned.
int W_FindTextureSequence(const char *start, const char *end, int *s_offset, int *e_offset)
{
    for (int s = tex_sets.GetSize() - 1; s >= 0; s--)
    {
        const texture_set_c *set = tex_sets[s];
        for (int i = 0; i < set->num_tex; i++)
        {
            if (strncasecmp(start, set->textures[i]->name, 8) != 0)
                continue;
            for (int j = i + 1; j < set->num_tex; j++)
                if (strncasecmp(end, set->textures[j]->name, 8) == 0)
                {
                    *s_offset = i;
                    *e_offset = j;
                    return s;
                }
            // Only the first match of the start name in a set is tried; without an end after it,
            // the search moves on to the next older set.
            break;
        }
    }
    return -1;
}

// Takes the set number and a position as W_FindTextureSequence gives them; anything outside the
// set fails the assertions.
const char *W_TextureNameInSet(int set, int offset)
{
    SYS_ASSERT(0 <= set && set < tex_sets.GetSize());
    SYS_ASSERT(0 <= offset && offset < tex_sets[set]->num_tex);
    return tex_sets[set]->textures[offset]->name;
}

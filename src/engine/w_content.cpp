// Loading content from the mounted files: every definition kind through
// the readers' table, the ONYX script lumps, and the TX_ and HI_ range
// lumps handed to the image system.
#include "qsl/readers.h"
#include "src/engine/e_main.h"
#include "src/system/i_system.h"
#include "src/engine/l_qsl.h"
#include "src/rad/rad_main.h"
#include "src/hud/vm_load.h"
#include "src/render/w_image.h"
#include "src/engine/w_local.h"

enum
{
    ROW_COLOURMAPS = 2,
    ROW_SWITCHES = 12,
    ROW_ANIMS = 13,
    ROW_RADTRIG = 16
};

// Kinds that others refer to come first: sounds and colourmaps before the
// images, fonts and styles that use them, attacks before weapons and
// things, line and sector types before the levels.
qsl_readerrow_s QSL_Readers[QSL_READER_COUNT + 1] = {
    {"QSLLANG", "Languages", QSL_ReadLangs},
    {"QSLSFX", "Sounds", QSL_ReadSFX},
    {"QSLCOLM", "ColourMaps", QSL_ReadColourMaps},
    {"QSLIMAGE", "Images", QSL_ReadImages},
    {"QSLFONT", "Fonts", QSL_ReadFonts},
    {"QSLSTYLE", "Styles", QSL_ReadStyles},
    {"QSLATK", "Attacks", QSL_ReadAtks},
    {"QSLWEAP", "Weapons", QSL_ReadWeapons},
    {"QSLTHING", "Things", QSL_ReadThings},
    {"QSLPLAY", "Playlists", QSL_ReadMusicPlaylist},
    {"QSLLINE", "Lines", QSL_ReadLines},
    {"QSLSECT", "Sectors", QSL_ReadSectors},
    {"QSLSWTH", "Switches", QSL_ReadSwitch},
    {"QSLANIM", "Anims", QSL_ReadAnims},
    {"QSLGAME", "Games", QSL_ReadGames},
    {"QSLLEVL", "Levels", QSL_ReadLevels},
    {"RSCRIPT", "RadTrig", RAD_ReadScript},
    {nullptr, nullptr, nullptr},
};

// Reads a binary Boom lump whole and hands it to its parser.
static void ParseBoomLump(int lump, const char *what, const data_file_c *df,
                          void (*parse)(const unsigned char *, int))
{
    I_Printf("Loading %s from: %s\n", what, df->file_name.c_str());
    int length;
    char *data = W_ReadLumpAlloc(lump, &length);
    parse(reinterpret_cast<const unsigned char *>(data), length);
    delete[] data;
}

static void ReadKindFromFile(int row, const data_file_c *df)
{
    const qsl_readerrow_s &reader = QSL_Readers[row];
    int lump = df->qsl_lumps[row];
    if (lump >= 0)
    {
        I_Printf("Loading %s from: %s\n", reader.lump_name, df->file_name.c_str());
        int length;
        char *text = W_ReadLumpAlloc(lump, &length);
        reader.reader(text, length);
        delete[] text;
    }

    // The Boom lumps come after the file's own definitions of their kind.
    if (row == ROW_ANIMS && df->animated_lump >= 0)
        ParseBoomLump(df->animated_lump, "ANIMATED", df, QSL_ParseANIMATED);
    if (row == ROW_SWITCHES && df->switches_lump >= 0)
        ParseBoomLump(df->switches_lump, "SWITCHES", df, QSL_ParseSWITCHES);

    if (row == ROW_COLOURMAPS)
        for (int i = 0; i < df->colmap_lumps.GetSize(); i++)
            QSL_ColourmapAddRaw(lumpinfo[df->colmap_lumps[i]].name,
                                lumpinfo[df->colmap_lumps[i]].size);
}

void W_ReadQSL()
{
    // State keywords bind to the play routines as the definitions are read.
    L_SetDefinitionHost();
    for (int row = 0; row < QSL_READER_COUNT; row++)
    {
        I_Printf("Loading external %s\n", QSL_Readers[row].print_name);
        QSL_Readers[row].reader(nullptr, 0);

        for (const auto &df : data_files)
        {
            if (row == ROW_RADTRIG && df->kind == FILEKIND_RTS)
            {
                I_Printf("Loading RTS script: %s\n", df->file_name.c_str());
                RAD_LoadFile(df->file_name.c_str());
                continue;
            }
            // Demos, scripts and patch files carry no definition lumps (a
            // patch's come in its converted file); the resource WAD's lumps
            // are never read as definitions.
            if (df->kind == FILEKIND_DEMO || df->kind == FILEKIND_RTS ||
                df->kind == FILEKIND_DEH || df->kind == FILEKIND_KRAG)
                continue;

            ReadKindFromFile(row, df.get());
            I_CheckQuitSignal();
        }

        E_LocalProgress(row, QSL_READER_COUNT);
    }
}

void W_ReadOnyxLumps()
{
    for (const auto &df : data_files)
        if (df->kind <= FILEKIND_LUMP && df->onyxhuds_lump >= 0)
            VM_LoadLumpOfOnyx(df->onyxhuds_lump);
}

void W_ProcessTX_HI()
{
    // Every TX_ image exists before any HI_ lump replaces one.
    for (const auto &df : data_files)
        for (int i = 0; i < df->tx_lumps.GetSize(); i++)
            W_ImageAddTX(df->tx_lumps[i], lumpinfo[df->tx_lumps[i]].name, false);

    for (const auto &df : data_files)
        for (int i = 0; i < df->hires_lumps.GetSize(); i++)
            W_ImageAddTX(df->hires_lumps[i], lumpinfo[df->hires_lumps[i]].name, true);
}

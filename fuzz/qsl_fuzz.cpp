// The definition reader over every kind: the first byte picks the kind, the
// rest is its lump. Each input starts from empty definitions and ends with
// the clean-up pass, which resolves the names one entry gives another.
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_support.h"
#include "qsl/main.h"
#include "qsl/readers.h"
#include "src/engine/l_qsl.h"

static constexpr int DEFINITION_VERSION = 204;

static bool ReadBoomSwitches(const void *data, int size)
{
    QSL_ParseSWITCHES((const unsigned char *)data, size);
    return true;
}

static bool ReadBoomAnimated(const void *data, int size)
{
    QSL_ParseANIMATED((const unsigned char *)data, size);
    return true;
}

static bool (*const readers[])(const void *, int) = {
    QSL_ReadLangs,  QSL_ReadSFX,     QSL_ReadColourMaps, QSL_ReadImages,
    QSL_ReadFonts,  QSL_ReadStyles,  QSL_ReadAtks,       QSL_ReadWeapons,
    QSL_ReadThings, QSL_ReadMusicPlaylist, QSL_ReadLines, QSL_ReadSectors,
    QSL_ReadSwitch, QSL_ReadAnims,   QSL_ReadGames,      QSL_ReadLevels,
    ReadBoomSwitches, ReadBoomAnimated,
};
static constexpr size_t READER_COUNT = sizeof(readers) / sizeof(readers[0]);

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallEngineReporting();
    L_SetDefinitionHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    auto read = readers[data[0] % READER_COUNT];
    krag_fuzz::RunInput([&] {
        QSL_Init(DEFINITION_VERSION);
        if (read(data + 1, (int)(size - 1)))
            QSL_CleanUp();
    });
    return 0;
}

// The engine's glue to the DeHackEd converter.
#include "src/l_deh.h"

#include <cstdio>

// not built yet: both write a WAD without lumps, so that mounting goes on
// until the converter lands.
static bool WriteEmptyWad(const char *outname)
{
    static const unsigned char empty_wad[12] = {'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0};
    FILE *fp = fopen(outname, "wb");
    if (!fp)
        return false;
    bool ok = fwrite(empty_wad, 1, sizeof(empty_wad), fp) == sizeof(empty_wad);
    return fclose(fp) == 0 && ok;
}

// not built yet: see WriteEmptyWad.
bool DH_ConvertFile(const char *deh_path, const char *outname)
{
    (void)deh_path;
    return WriteEmptyWad(outname);
}

// not built yet: see WriteEmptyWad.
bool DH_ConvertLump(const unsigned char *data, int length, const char *lumpname,
                    const char *outname)
{
    (void)data;
    (void)length;
    (void)lumpname;
    return WriteEmptyWad(outname);
}

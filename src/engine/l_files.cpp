// File helpers of the library glue: modification-time comparison.
#include "src/engine/l_files.h"

#include "plib/filesys.h"
#include "src/system/i_system.h"

// Compares two files by modification time: ReadTime fetches each time, handing a failure to
// I_Error, and the sign of the result comes from Cmp.
static void ReadTime(const char *name, plib::timestamp_c &time)
{
    if (!plib::FS_GetModifiedTime(name, time))
        I_Error("AddFile: I_GetModifiedTime failed on %s\n", name);
}

int L_CompareFileTimes(const char *name1, const char *name2)
{
    plib::timestamp_c time1;
    plib::timestamp_c time2;
    ReadTime(name1, time1);
    ReadTime(name2, time2);
    return time1.Cmp(time2);
}

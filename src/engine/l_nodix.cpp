// The engine's glue to the nodes builder: runs one GWA build with the
// engine's settings; builder messages go to the log, fatal builder errors
// end the program, and the file bar drives the start-up progress screen.
#include "src/engine/l_nodix.h"

#include "src/engine/e_main.h"
#include "src/system/i_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

static displaytype_e display_mode = DIS_INVALID;
static int build_limit;
static int build_progress;
static int build_perc;
static char wad_name_buf[256];
static char message_buf[1024];

static buildinfo_t nb_info;
static buildcomms_t nb_comms;

#define FORMAT_MESSAGE(fmt)                                      \
    do                                                           \
    {                                                            \
        va_list args;                                            \
        va_start(args, fmt);                                     \
        vsnprintf(message_buf, sizeof(message_buf), fmt, args);  \
        va_end(args);                                            \
    } while (0)

static void NB_FatalError(const char *fmt, ...)
{
    FORMAT_MESSAGE(fmt);
    I_Error("Building nodes failed: %s\n", message_buf);
}

// The builder hands over its lines in pieces (a level's name, then what
// went wrong with it).
static bool nb_line_start = true;

static void NB_PrintMsg(const char *fmt, ...)
{
    FORMAT_MESSAGE(fmt);
    I_PrintPrefixed("NODIX: ", &nb_line_start, message_buf);
}

// A quit signal that came before the builder cleared its flag still stops it.
static void NB_Ticker()
{
    if (I_QuitSignalled())
        nb_comms.cancelled = 1;
}

static boolean_g NB_DisplayOpen(displaytype_e type)
{
    build_progress = 0;
    build_limit = 0;
    build_perc = -999;
    display_mode = type;
    return 1;
}

static void NB_DisplaySetTitle(const char *)
{
}

static void NB_DisplaySetBar(int barnum, int count)
{
    SYS_ASSERT(1 <= barnum && barnum <= 2);
    if (display_mode != DIS_BUILDPROGRESS || barnum != 2)
        return;
    if (count < 0 || build_limit <= 0 || count > build_limit)
        return;
    build_progress = count;
    int perc = count * 100 / build_limit;
    if (perc >= build_perc + 2)
    {
        build_perc = perc;
        E_NodeProgress(perc);
    }
}

static void NB_DisplaySetBarLimit(int barnum, int limit)
{
    SYS_ASSERT(1 <= barnum && barnum <= 2);
    if (display_mode != DIS_BUILDPROGRESS || barnum != 2)
        return;
    build_progress = 0;
    build_perc = 0;
    build_limit = limit;
}

static void NB_DisplaySetBarText(int barnum, const char *str)
{
    if (display_mode != DIS_BUILDPROGRESS)
    {
        E_NodeMessage(str);
        return;
    }
    if (barnum == 1)
    {
        snprintf(message_buf, sizeof(message_buf), "%s: %s\n", wad_name_buf, str);
        E_NodeMessage(message_buf);
        return;
    }
    // the file bar's text ends with the WAD's path: keep its file name
    const char *name = str;
    for (const char *p = str; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    snprintf(wad_name_buf, sizeof(wad_name_buf), "%s", name);
}

static void NB_DisplayClose()
{
}

const buildfuncs_t krag_build_funcs = {
    NB_FatalError,         NB_PrintMsg,          NB_Ticker,
    NB_DisplayOpen,        NB_DisplaySetTitle,   NB_DisplaySetBar,
    NB_DisplaySetBarLimit, NB_DisplaySetBarText, NB_DisplayClose,
};

static void ReleaseSettings()
{
    NodixFree(nb_info.input_file);
    NodixFree(nb_info.output_file);
    NodixFree(nb_comms.message);
    nb_info = default_buildinfo;
    nb_comms = default_buildcomms;
}

bool NB_BuildNodes(const char *source, const char *dest)
{
    I_Debugf("NB_BuildNodes: STARTED\n");
    I_Debugf("# source: '%s'\n", source);
    I_Debugf("#   dest:  '%s'\n", dest);

    // A build ended by a fatal error that did not end the program left
    // its settings behind.
    ReleaseSettings();
    nb_info.input_file = NodixStrDup(source);
    nb_info.output_file = NodixStrDup(dest);
    nb_info.fast = 1;
    nb_info.quiet = 1;

    if (NodixCheckInfo(&nb_info, &nb_comms) != NODIX_E_OK)
    {
        NB_PrintMsg("Param Check FAILED:\n");
        NB_PrintMsg("- %s\n", nb_comms.message);
        I_Debugf("NB_BuildNodes: BUGGERED\n");
        ReleaseSettings();
        return false;
    }

    display_mode = DIS_INVALID;
    wad_name_buf[0] = 0;

    I_SetCancelFlag(&nb_comms.cancelled);
    int result = NodixBuildNodes(&nb_info, &krag_build_funcs, &nb_comms);
    I_SetCancelFlag(nullptr);
    if (result == NODIX_E_CANCELLED)
    {
        I_Debugf("NB_BuildNodes: CANCELLED\n");
        ReleaseSettings();
        return false;
    }
    if (result != NODIX_E_OK)
    {
        NB_PrintMsg("Building FAILED:\n");
        NB_PrintMsg("- %s\n\n", nb_comms.message);
        I_Debugf("NB_BuildNodes: FAILED\n");
        ReleaseSettings();
        return false;
    }

    SYS_ASSERT(nb_info.gwa_mode);
    I_Debugf("NB_BuildNodes: SUCCESS\n");
    ReleaseSettings();
    return true;
}

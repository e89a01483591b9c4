// The builder's entry points: the settings check and the driver that reads
// the WAD, runs the per-level pipeline and writes the output.
#include "nodix/src/nodix.h"

#include "nodix/src/blockmap.h"
#include "nodix/src/level.h"
#include "nodix/src/node.h"
#include "nodix/src/system.h"
#include "nodix/src/wad.h"

#include <cstdlib>
#include <cstring>

// The factor, spec_version and block_limit here are the values NodixCheckInfo puts back when it
// finds one out of range, so the two must stay in step. Both file names start null: a caller has
// to supply input_file before the check can succeed, while a null output_file is filled in there.
const buildinfo_t default_buildinfo = {
    nullptr,  // input_file
    nullptr,  // output_file
    nullptr,  // extra_files
    11,       // factor
    0, 0, 0, 0, 0, 0, 0,  // no_reject .. fast
    2,        // spec_version
    0, 0, 0, 0, 0, 0, 0, 0, 0,  // load_all .. window_fx
    16000,    // block_limit
    0, 0      // missing_output, same_filenames
};

const buildcomms_t default_buildcomms = {nullptr, 0, 0, 0, 0, 0};

// The copy comes from malloc and belongs to the caller, who releases it with NodixFree. Null comes
// back both for a null argument and when memory runs out.
const char *NodixStrDup(const char *str)
{
    if (!str)
        return nullptr;
    size_t len = strlen(str);
    char *copy = (char *)malloc(len + 1);
    if (copy)
        memcpy(copy, str, len + 1);
    return copy;
}

void NodixFree(const char *str)
{
    free((void *)str);
}

// Replaces comms' message; used before cur_comms is trustworthy.
static void SetMessage(buildcomms_t *comms, const char *text)
{
    // The old message is freed before the new text is copied, so the field must hold null or a
    // heap string, and `text` must not point into the old message.
    NodixFree(comms->message);
    comms->message = NodixStrDup(text);
}

// Called once the bad setting has been replaced, so the caller can run the check again. Each call
// reports one problem: with factor 40 and block_limit 500, the first call sets 11, the second sets
// 16000 and the third returns NODIX_E_OK.
static int Corrected(buildcomms_t *comms, const char *text)
{
    SetMessage(comms, text);
    return NODIX_E_BAD_INFO;
}

int NodixCheckInfo(buildinfo_t *info, buildcomms_t *comms)
{
    cur_comms = comms;
    // This text stays in place even when the check succeeds, so the result must be read from the
    // return code.
    SetMessage(comms, "(Unknown Problem)");
    info->same_filenames = 0;
    info->missing_output = 0;

    if (!info->input_file || info->input_file[0] == 0)
    {
        SetMessage(comms, "Missing input filename !");
        return NODIX_E_BAD_ARGS;
    }
    if (CheckExtension(info->input_file, "gwa"))
    {
        SetMessage(comms, "Input file cannot be GWA (contains nothing to build)");
        return NODIX_E_BAD_ARGS;
    }

    if (!info->output_file || info->output_file[0] == 0)
    {
        // An empty name is still an allocation to release, so output_file must be null or a heap
        // string, never a literal.
        NodixFree(info->output_file);
        char *name = ReplaceExtension(info->input_file, "gwa");
        info->output_file = NodixStrDup(name);
        free(name);
        info->gwa_mode = 1;
        info->missing_output = 1;
    }
    else if (CheckExtension(info->output_file, "gwa"))
    {
        info->gwa_mode = 1;
    }

    if (UtilStrCaseCmp(info->input_file, info->output_file) == 0)
    {
        info->load_all = 1;
        info->same_filenames = 1;
    }

    if (info->no_prune && info->pack_sides)
    {
        info->pack_sides = 0;
        return Corrected(comms, "-noprune and -packsides cannot be used together");
    }
    // This test and the next depend on gwa_mode, which the output name may have switched on above,
    // so they must come after it.
    if (info->gwa_mode && info->force_normal)
    {
        info->force_normal = 0;
        return Corrected(comms, "-forcenormal used, but GWA files don't have normal nodes");
    }
    if (!info->gwa_mode && info->no_normal && info->force_normal)
    {
        info->force_normal = 0;
        return Corrected(comms, "-forcenormal and -nonormal cannot be used together");
    }
    if (info->factor <= 0 || info->factor > 32)
    {
        info->factor = 11;
        return Corrected(comms, "Bad factor value !");
    }
    if (info->spec_version <= 0 || info->spec_version > 5)
    {
        info->spec_version = 2;
        return Corrected(comms, "Bad GL-Nodes version number !");
    }
    // Version 4 passes the range test above and is raised to 5 here, leaving 1, 2, 3 and 5 as
    // accepted values.
    if (info->spec_version == 4)
    {
        info->spec_version = 5;
        return Corrected(comms, "V4 GL-Nodes is not supported");
    }
    if (info->block_limit < 1000 || info->block_limit > 64000)
    {
        info->block_limit = 16000;
        return Corrected(comms, "Bad blocklimit value !");
    }
    return NODIX_E_OK;
}

static void CloseBuild()
{
    // The three globals below only borrow the caller's structures, so they are reset and not
    // freed.
    CloseWads();
    cur_info = nullptr;
    cur_funcs = nullptr;
    cur_comms = nullptr;
}

static void FreeLevelWork()
{
    FreeLevel();
    // A build that stops early never reaches ClockwiseBspTree, which normally empties this record.
    // Left over, its seg pointers would dangle and its entries would be counted as the next
    // level's first subsectors.
    ForgetMadeSubsecs();
    FreeQuickAllocCuts();
    FreeQuickAllocSupers();
    FreePickScratch();
    FreeCrossings();
    ReleaseLevelLumps();
}

// Builds and saves the current level; non-zero only when cancelled. A
// level too large for its lumps is left unsaved with its failure marked.
static int HandleLevel()
{
    LoadLevel();
    InitBlockmap();

    superblock_t *seg_list = CreateSegs();
    bbox_t seg_bbox;
    FindLimits(seg_list, &seg_bbox);

    node_t *root_node = nullptr;
    subsec_t *root_sub = nullptr;
    // Depth 0 makes BuildNodes fix the level's seg ceiling from num_segs, so the segs must already
    // exist: 1000 first segs allow 16 * 1000 + 4096 = 20096.
    int ret = BuildNodes(seg_list, &root_node, &root_sub, 0, &seg_bbox);
    // BuildNodes frees the trees it splits off but not the one passed in, so it is released here
    // whatever the result.
    FreeSuper(seg_list);
    if (ret != NODIX_E_OK)
    {
        FreeLevelWork();
        // An overflow counts as OK here so that the remaining levels are still built; the failure
        // marked by BuildNodes stops the output file from being written later.
        return ret == BUILD_OVERFLOWED ? NODIX_E_OK : ret;
    }

    // root_node is null when the whole level is one subsector; the ordering still works, as it
    // walks the subsector array and not the tree.
    ClockwiseBspTree(root_node);
    PrintVerbose("Built %d NODES, %d SSECTORS, %d SEGS, %d VERTEXES\n", num_nodes,
                 num_subsecs, num_segs, num_normal_vert + num_gl_vert);
    // the heights take a walk of the whole tree: only for a message shown
    if (root_node && !cur_info->quiet)
        PrintVerbose("Heights of left and right subtrees = (%d,%d)\n",
                     ComputeBspHeight(root_node->l.node), ComputeBspHeight(root_node->r.node));

    SaveLevel(root_node);
    FreeLevelWork();
    return NODIX_E_OK;
}

int NodixBuildNodes(buildinfo_t *info, const buildfuncs_t *funcs, buildcomms_t *comms)
{
    // A host whose fatal-error handler unwinds instead of ending the
    // program leaves the interrupted build's WAD and level behind: they go
    // before this build starts.
    FreeLevelWork();
    CloseWads();

    comms->total_small_warn = 0;
    comms->total_big_warn = 0;
    // Cleared here, so a cancel request only counts if the host sets it after the build has
    // started.
    comms->cancelled = 0;
    cur_info = info;
    cur_funcs = funcs;
    cur_comms = comms;

    if (!info->input_file || info->input_file[0] == 0 || !info->output_file ||
        info->output_file[0] == 0)
    {
        SetErrorMsg("INTERNAL ERROR: Missing in/out filename !");
        return NODIX_E_BAD_ARGS;
    }

    if (info->missing_output)
        PrintMsg("* No output file specified. Using: %s\n\n", info->output_file);
    if (info->same_filenames)
        PrintMsg("* Output file is same as input file. Using -loadall\n\n");

    int ret = ReadWadFile(info->input_file);
    if (ret != NODIX_E_OK)
    {
        CloseBuild();
        return ret;
    }
    if (CountLevels() <= 0)
    {
        SetErrorMsg("No levels found in wad !");
        CloseBuild();
        return NODIX_E_UNKNOWN;
    }

    PrintMsg("\n");
    PrintVerbose("Creating nodes using tunable factor of %d\n", info->factor);

    funcs->display_open(DIS_BUILDPROGRESS);
    funcs->display_setTitle("NodiX Build Progress");
    char *file_text = UtilFormat("File: %s", info->input_file);
    funcs->display_setBarText(2, file_text);
    // The text is freed right after the call, so a display that keeps it must make its own copy.
    free(file_text);
    // Each level is worth 10 steps: three levels give a limit of 30, and file_pos moves through
    // 10, 20 and 30.
    funcs->display_setBarLimit(2, CountLevels() * 10);
    funcs->display_setBar(2, 0);
    comms->file_pos = 0;

    while (FindNextLevel())
    {
        if (comms->cancelled)
        {
            funcs->display_close();
            CloseBuild();
            return NODIX_E_CANCELLED;
        }
        funcs->display_setBarLimit(1, 1000);
        funcs->display_setBar(1, 0);
        comms->build_pos = 0;

        ret = HandleLevel();
        // Only a cancel ends up here, because HandleLevel reports an overflowed level as OK.
        if (ret != NODIX_E_OK)
        {
            funcs->display_close();
            CloseBuild();
            return ret;
        }
        comms->file_pos += 10;
        funcs->display_setBar(2, comms->file_pos);
    }
    funcs->display_close();

    // A level that some lump cannot hold would be written corrupted: the
    // build fails and the target stays as it was.
    int failed = CountHardFailures();
    // One failed level blocks the whole file, yet the loop has by now tried every level, so the
    // count covers them all.
    if (failed > 0)
    {
        SetErrorMsg("%d level%s failed to build (see the problem report); nothing was written",
                    failed, failed == 1 ? "" : "s");
        ret = NODIX_E_UNKNOWN;
    }
    else
    {
        ret = WriteWadFile(info->output_file);
        if (ret == NODIX_E_OK && info->same_filenames)
            DeleteGwaFile(info->output_file);
    }

    PrintMsg("\n");
    PrintMsg("Total serious warnings: %d\n", comms->total_big_warn);
    PrintMsg("Total minor warnings: %d\n", comms->total_small_warn);
    // Reached after success and failure alike, and before CloseBuild resets the globals.
    ReportFailedLevels();

    CloseBuild();
    return ret;
}

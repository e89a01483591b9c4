// The converter's function interface and the order of one conversion:
// read every input, apply the changes, write each lump, restore the tables
// and write the output WAD.
#include "deh_krag/deh_krag.h"

#include "deh_krag/attacks.h"
#include "deh_krag/buffer.h"
#include "deh_krag/frames.h"
#include "deh_krag/patch.h"
#include "deh_krag/rscript.h"
#include "deh_krag/sounds.h"
#include "deh_krag/storage.h"
#include "deh_krag/system.h"
#include "deh_krag/text.h"
#include "deh_krag/things.h"
#include "deh_krag/wad.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Deh_Krag
{
// Collects patches in a fixed input list and runs them through one conversion at a time. Loading
// only remembers changes; they are applied to the shared tables once all inputs are parsed, the
// converters then read those tables, and the tables are restored before the WAD is written. With
// stacking on, the patches of earlier successful runs are replayed first. DehKragStartup must come
// first, since it installs the callbacks and resets the settings.
static constexpr int MAX_INPUTS = 32;

struct input_buffer_s
{
    // Both pointers belong to the list until FreeInputs or TakeInputs empties it; the name is
    // released with free, the buffer with delete.
    memory_buffer_c *in_buffer;
    char *in_name;
    bool in_is_lump;
};

static input_buffer_s inputs[MAX_INPUTS];
static int num_inputs = 0;
// Points into a static string in DehKragRunConversion, so it is not freed.
static const char *output_file = nullptr;

// Stacked conversions, one per patch of a run: the patches of the earlier
// stacked conversions, in their order. They are read again before a
// conversion's own inputs, so that its entries are written from the state
// they left and not from the base game's values.
struct kept_patch_s
{
    std::unique_ptr<memory_buffer_c> buffer;
    std::string name;
};

static std::vector<kept_patch_s> kept_patches;
static bool stack_patches = false;

static void FreeInputs()
{
    for (int i = 0; i < num_inputs; i++)
    {
        delete inputs[i].in_buffer;
        free(inputs[i].in_name);
    }
    num_inputs = 0;
}

// The inputs of a stacked conversion, taken over from the input list.
static std::vector<kept_patch_s> TakeInputs()
{
    std::vector<kept_patch_s> taken;
    for (int i = 0; i < num_inputs; i++)
    {
        // The buffer's ownership moves to the unique_ptr while the name is copied into a
        // std::string, which is why only the name is freed here.
        taken.push_back(
            {std::unique_ptr<memory_buffer_c>(inputs[i].in_buffer), inputs[i].in_name});
        free(inputs[i].in_name);
    }
    // Emptying the list keeps a later FreeInputs from deleting the buffers a second time.
    num_inputs = 0;
    return taken;
}

// Reads the earlier patches silently (they reported everything when they
// were converted), keeping their changes but none of their marks: what they
// changed was written by their own conversions.
static int ReadEarlierPatches()
{
    if (kept_patches.empty())
        return DEH_OK;

    PrintMsg("Starting from %d earlier patch%s\n", (int)kept_patches.size(),
             kept_patches.size() == 1 ? "" : "es");
    for (kept_patch_s &kept : kept_patches)
    {
        // The last read left the position further on in the buffer; without this the replay would
        // not start at the first byte.
        kept.buffer->rewind();
        messages_muted = true;
        int result = Patch::Load(kept.buffer.get());
        // Unmuted before the result is looked at, so that a failing patch does not leave the
        // converter silent.
        messages_muted = false;
        if (result != DEH_OK)
            return result;
    }

    // Must run before the conversion's own inputs are loaded, or their marks would be dropped as
    // well.
    Storage::ForgetMarks();
    TextStr::ForgetWritten();
    Sounds::ForgetMusic();
    return DEH_OK;
}

static int Convert()
{
    if (stack_patches)
    {
        int result = ReadEarlierPatches();
        if (result != DEH_OK)
            return result;
    }

    for (int i = 0; i < num_inputs; i++)
    {
        std::string text = std::string("Parsing ") + inputs[i].in_name;
        ProgressText(text.c_str());
        // Parsing takes the first 70 percent, shared evenly: three inputs get 0-23, 23-46 and
        // 46-70.
        ProgressMajor(i * 70 / num_inputs, (i + 1) * 70 / num_inputs);
        PrintMsg("Loading patch file: %s\n", inputs[i].in_name);

        int result = Patch::Load(inputs[i].in_buffer);
        if (result != DEH_OK)
            return result;
    }

    // Held locally until the output is written. If writing fails, the vector destroys these
    // patches on return and later runs do not start from them.
    std::vector<kept_patch_s> converted;
    if (stack_patches)
        converted = TakeInputs();
    else
        FreeInputs();

    ProgressText("Converting DEH");
    ProgressMajor(70, 80);

    // Up to here the tables still hold their built-in values, which Frames::AlterPointer relies on
    // while patches are read. Everything below sees the changed values.
    Storage::ApplyAll();

    // The version is stored times one hundred, so 128 prints as 1.28.
    PrintMsg("Converting data into KRAG %d.%02d QSL...\n", target_version / 100,
             target_version % 100);

    TextStr::SpriteDependencies();
    Frames::StateDependencies();
    Ammo::AmmoDependencies();
    ProgressMinor(1, 5);

    Things::FixHeights();
    Things::ConvertTHING();
    Attacks::ConvertATK();
    ProgressMinor(2, 5);

    Weapons::ConvertWEAP();
    Sounds::ConvertSFX();
    Sounds::ConvertMUS();
    ProgressMinor(3, 5);

    TextStr::ConvertLDF();
    if (target_version <= 128)
        Rscript::ConvertRAD();
    ProgressMinor(4, 5);

    // Comes after the last converter, since those need the changed tables, and before the write,
    // so the tables are restored even when writing fails.
    Storage::RestoreAll();

    PrintMsg("\n");
    PrintMsg("Writing WAD file: %s\n", output_file);
    ProgressText("Writing ZWA file");
    ProgressMajor(80, 100);

    int result = WAD::WriteFile(output_file);

    PrintMsg("\n");
    ProgressMajor(100, 100);

    if (result == DEH_OK)
        for (kept_patch_s &patch : converted)
            kept_patches.push_back(std::move(patch));
    return result;
}
}

using namespace Deh_Krag;

void DehKragStartup(const dehconvfuncs_s *funcs)
{
    // A conversion ended by a fatal error that did not end the host (its
    // handler unwinds) leaves its inputs and lumps behind; they go here.
    FreeInputs();
    WAD::Shutdown();
    cur_funcs = funcs;

    System::Startup();
    Tables::Startup();
    Ammo::Startup();
    Frames::Startup();
    Misc::Startup();
    Rscript::Startup();
    Sounds::Startup();
    TextStr::Startup();
    Things::Startup();
    Weapons::Startup();
    Storage::Startup();
    WAD::Startup();

    // Settings made before startup are lost here, so the DehKragSet calls and DehKragStackPatches
    // belong after it. The kept patches are left alone and carry over into the next session.
    output_file = nullptr;
    target_version = 128;
    quiet_mode = false;
    messages_muted = false;
    stack_patches = false;

    PrintMsg("*** DeHackEd -> KRAG Conversion Tool V%s ***\n", "1.3");
}

int DehKragSetVersion(int version)
{
    target_version = version;
    return DEH_OK;
}

int DehKragSetQuiet(int quiet)
{
    quiet_mode = (quiet != 0);
    return DEH_OK;
}

int DehKragStackPatches(int stack)
{
    stack_patches = (stack != 0);
    return DEH_OK;
}

void DehKragForgetPatches()
{
    kept_patches.clear();
}

int DehKragAddFile(const char *filename)
{
    if (num_inputs >= MAX_INPUTS)
    {
        SetErrorMsg("Too many input files !!\n");
        return DEH_E_BadArgs;
    }

    if (!filename || !filename[0] || ReplaceExtension(filename, nullptr)[0] == 0)
    {
        SetErrorMsg("Illegal input filename: %s\n", filename ? filename : "");
        return DEH_E_BadArgs;
    }

    if (CheckExtension(filename, "wad") || CheckExtension(filename, "zwa"))
    {
        SetErrorMsg("Input filename cannot be a WAD file.\n");
        return DEH_E_BadArgs;
    }

    std::string name = filename;
    // A name without extension is tried as .bex first, then as .deh; if neither exists the bare
    // name is opened as given.
    if (CheckExtension(filename, nullptr))
    {
        std::string bex = ReplaceExtension(filename, "bex");
        std::string deh = ReplaceExtension(filename, "deh");
        if (FileExists(bex.c_str()))
            name = bex;
        else if (FileExists(deh.c_str()))
            name = deh;
    }

    memory_buffer_c *buf = Buffer::OpenFile(name.c_str());
    if (!buf)
        return DEH_E_NoFile;

    // The slot is taken only after the file has opened, so a failed call leaves the list
    // unchanged.
    input_buffer_s &in = inputs[num_inputs++];
    in.in_buffer = buf;
    in.in_name = StringDup(FileBaseName(name.c_str()));
    in.in_is_lump = false;
    return DEH_OK;
}

int DehKragAddLump(const char *data, int length, const char *infoname)
{
    if (num_inputs >= MAX_INPUTS)
    {
        SetErrorMsg("Too many input lumps !!\n");
        return DEH_E_BadArgs;
    }
    if (length < 0)
        FatalError("Illegal length of lump (%d bytes)\n", length);

    input_buffer_s &in = inputs[num_inputs++];
    // The buffer makes its own copy, so the caller may release data after this call.
    in.in_buffer = new memory_buffer_c(data, length);
    in.in_name = StringDup(infoname ? infoname : "");
    in.in_is_lump = true;
    return DEH_OK;
}

int DehKragRunConversion(const char *outname)
{
    if (!outname)
        FatalError("RunConversion: missing output name.\n");

    if (num_inputs == 0)
    {
        SetErrorMsg("Missing input filename !\n");
        return DEH_E_BadArgs;
    }

    if (CheckExtension(outname, "deh") || CheckExtension(outname, "bex"))
    {
        SetErrorMsg("Output filename cannot be a DEH file.\n");
        return DEH_E_BadArgs;
    }

    // Static because output_file keeps a pointer to its characters after this function returns.
    static std::string output_name;
    output_name = outname;
    // An extension is added only when the name has none: version 127 gives .wad, 128 gives .zwa.
    if (CheckExtension(outname, nullptr))
        output_name = ReplaceExtension(outname, target_version < 128 ? "wad" : "zwa");
    output_file = output_name.c_str();

    return Convert();
}

const char *DehKragGetError()
{
    return GetErrorMsg();
}

// Releases lumps and inputs but not the kept patches, which last until DehKragForgetPatches.
void DehKragShutdown()
{
    WAD::Shutdown();
    FreeInputs();
    cur_funcs = nullptr;
}

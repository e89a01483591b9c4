// The engine's side of the converter: its callback table (messages to the
// log, fatal errors through I_Error) and one conversion run per patch,
// always at the engine's definition version. The runs of one mount are
// stacked, so a patch's entries keep what the patches before it changed.
#include "src/engine/dh_deh.h"

#include "deh_krag/deh_krag.h"
#include "src/system/i_system.h"

#include <cstdarg>
#include <cstdio>
#include <string>

static constexpr int KRAG_DEH_VERSION = 204;

// The converter's messages are formatted into a buffer of this size.
struct dh_message_s
{
    char text[1024];
};

static dh_message_s DH_Format(const char *fmt, va_list args)
{
    dh_message_s message;
    vsnprintf(message.text, sizeof(message.text), fmt, args);
    return message;
}

static void DH_FatalError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    dh_message_s message = DH_Format(fmt, args);
    va_end(args);

    I_Error("Converting DEH patch failed: %s\n", message.text);
}

static void DH_PrintMsg(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    dh_message_s message = DH_Format(fmt, args);
    va_end(args);

    static bool at_line_start = true;
    I_PrintPrefixed("DEH_KRAG: ", &at_line_start, message.text);
}

static void DH_ProgressBar(int)
{
}

static void DH_ProgressText(const char *)
{
}

static const dehconvfuncs_s krag_dehconv_funcs = {
    DH_FatalError,
    DH_PrintMsg,
    DH_ProgressBar,
    DH_ProgressText,
};

// Runs the conversion of the inputs already added; `add_status` is the
// result of adding them.
static bool DH_FinishConversion(int add_status, const char *add_failure, const char *outname)
{
    int status = add_status;

    if (status != DEH_OK)
    {
        I_Printf("%s", add_failure);
        I_Printf("- %s\n", DehKragGetError());
    }
    else
    {
        status = DehKragRunConversion(outname);
        if (status != DEH_OK)
        {
            I_Printf("CONVERSION FAILED:\n");
            I_Printf("- %s\n", DehKragGetError());
        }
    }

    DehKragShutdown();
    return status == DEH_OK;
}

static void DH_StartConversion()
{
    DehKragStartup(&krag_dehconv_funcs);
    DehKragSetVersion(KRAG_DEH_VERSION);
    DehKragStackPatches(1);
}

void DH_ForgetPatches()
{
    DehKragForgetPatches();
}

bool DH_ConvertFile(const char *deh_path, const char *outname)
{
    DH_StartConversion();

    int status = DehKragAddFile(deh_path);
    return DH_FinishConversion(status, "FAILED to add file:\n", outname);
}

bool DH_ConvertLump(const unsigned char *data, int length, const char *lumpname,
                    const char *outname)
{
    DH_StartConversion();

    std::string info_name = std::string(lumpname) + ".LMP";
    int status = DehKragAddLump((const char *)data, length, info_name.c_str());
    return DH_FinishConversion(status, "FAILED to add lump:\n", outname);
}

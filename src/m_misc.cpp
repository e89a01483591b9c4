// Miscellaneous engine helpers: content-error reporting, the configuration
// settings, file names relative to a directory, and the disk-activity flag.
#include "src/m_misc.h"

#include <cstdarg>

#include "plib/path.h"
#include "src/con_var.h"
#include "src/e_main.h"

// Shows the disk icon while lumps are read.
cvar_c m_diskicon;

bool display_disk = false;

void M_WarnError(const char *fmt, ...)
{
    char message_buf[MESSAGE_LIMIT + 1];
    va_list args;
    va_start(args, fmt);
    int length = vsnprintf(message_buf, sizeof(message_buf), fmt, args);
    va_end(args);
    if (length < 0 || length > MESSAGE_LIMIT)
        I_AssertFailed("message_buf[4095] == 0", __func__, __FILE__, __LINE__);

    if (strict_errors)
        I_Error("%s", message_buf);
    if (!no_warnings)
        I_Warning("%s", message_buf);
}

// not built yet: the configuration settings; resetting them does nothing.
void M_ResetDefaults(int)
{
}

std::string M_ComposeFileName(const char *directory, const char *name)
{
    if (plib::PATH_IsAbsolute(name))
        return name;
    return plib::PATH_Join(directory, name);
}

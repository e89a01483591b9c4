// The program's entry: refuses a second instance, makes the executable's
// directory current and runs the engine.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "plib/filesys.h"
#include "src/engine/e_main.h"
#include "src/system/i_system.h"

int main(int argc, char **argv)
{
    bool allow_coredump = false;
    for (int i = 1; i < argc; i++)
    {
        if (strcmp(argv[i], "-core") == 0)
            allow_coredump = true;
    }
    I_SetupSignalHandlers(allow_coredump);

    I_CheckAlreadyRunning();

    // KRAG2.cmd and relative paths resolve beside the executable.
    char *exe_path = plib::GetExecutablePath(argv[0]);
    win32_exe_path = exe_path ? exe_path : ".";
    free(exe_path);
    if (chdir(win32_exe_path.c_str()) != 0)
        I_Warning("Cannot make '%s' the current directory\n", win32_exe_path.c_str());

    E_Main(argc, argv);
    return 0;
}

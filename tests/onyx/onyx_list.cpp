// onyx_list FILE...: compiles ONYX texts with the listing switched on and
// prints every compiled function's statements and every message.
#include "onyx/onyx.h"

#include <stdarg.h>
#include <stdio.h>
#include <string>

// Compiles the files named on the command line one after another in a single machine, with listing
// and messages sent to stdout; the exit code is 0 when all compile, 1 when one does not, and 2 for
// missing arguments or an unreadable file.
static void PrintToStdout(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vprintf(fmt, args);
    va_end(args);
}

static bool ReadFile(const char *path, std::string &text)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        text.append(buf, n);
    fclose(f);
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: onyx_list FILE...\n");
        return 2;
    }
    onyx::vm_c *vm = onyx::CreateVM();
    vm->SetPrinter(PrintToStdout);
    vm->SetAsmDump(true);
    bool ok = true;
    for (int i = 1; i < argc; i++)
    {
        std::string text;
        if (!ReadFile(argv[i], text))
        {
            fprintf(stderr, "onyx_list: cannot read %s\n", argv[i]);
            return 2;
        }
        // CompileFile stands before ok, so later files are still compiled after one fails.
        ok = vm->CompileFile(&text[0], argv[i]) && ok;
    }
    delete vm;
    return ok ? 0 : 1;
}

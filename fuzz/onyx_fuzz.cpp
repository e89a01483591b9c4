// ONYX scripts as the HUD loads them: compiled in a fresh machine, then its
// "main" function run, if it has one, under the machine's runaway guard.
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "onyx/onyx.h"

static void Quiet(const char *, ...)
{
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    krag_fuzz::InstallLibraryReporting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    krag_fuzz::RunInput([&] {
        std::unique_ptr<onyx::vm_c> vm(onyx::CreateVM());
        vm->SetPrinter(Quiet);
        if (!vm->CompileFile(text.data(), "FUZZ"))
            return;
        if (int main_function = vm->FindFunction("main"))
            vm->Execute(main_function);
    });
    return 0;
}

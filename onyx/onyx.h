// ONYX: the engine's small compiled script language. The host sees only
// vm_c: it registers natives, compiles texts and calls script functions.
// Compile and run errors are reported through the printer and never leave
// the library as exceptions.
#ifndef ONYX_ONYX_H
#define ONYX_ONYX_H

namespace onyx
{
class vm_c
{
  public:
    typedef void (*printer_t)(const char *fmt, ...);
    typedef void (*native_t)(vm_c *vm, int argc);

    virtual ~vm_c() {}

    virtual void SetPrinter(printer_t printer) = 0;
    // name is the full name: module, ".", function.
    virtual void AddNativeFunction(const char *name, native_t func) = 0;
    // text is NUL-terminated; true when no compile error was ever counted.
    virtual bool CompileFile(char *text, const char *name) = 0;
    virtual void ShowStats() = 0;
    virtual void SetAsmDump(bool enable) = 0;
    virtual void SetTrace(bool enable) = 0;
    // The newest function of that name (without module), 0 when none.
    virtual int FindFunction(const char *name) = 0;
    virtual int FindVariable(const char *name) = 0;
    // 0 when the function completed, 9 after a run error.
    virtual int Execute(int func) = 0;

    // For a running native.
    virtual double *AccessParam(int index) = 0;
    virtual const char *AccessParamString(int index) = 0;
    virtual void ReturnFloat(double f) = 0;
    virtual void ReturnVector(double *v) = 0;
    virtual void ReturnString(const char *text, int len = -1) = 0;
};

vm_c *CreateVM();
}

#endif

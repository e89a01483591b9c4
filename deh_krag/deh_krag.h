// The DeHackEd/BEX converter's public interface: a caller starts it with a
// callback table, adds patches, runs the conversion into a PWAD and shuts down.
#ifndef DEH_KRAG_H
#define DEH_KRAG_H

// The callbacks through which the converter reports; fatal_error must not
// return (the library exits with status 5 if it does).
struct dehconvfuncs_s
{
    void (*fatal_error)(const char *fmt, ...);
    void (*print_msg)(const char *fmt, ...);
    void (*progress_bar)(int percent);
    void (*progress_text)(const char *text);
};

// Status codes of the interface functions.
enum dehret_e
{
    DEH_OK = 0,
    DEH_E_BadArgs = 2,
    DEH_E_NoFile = 3,
    DEH_E_ParseError = 4,
};

void DehKragStartup(const dehconvfuncs_s *funcs);
int DehKragSetVersion(int version);
int DehKragSetQuiet(int quiet);
// With stacking set, a conversion starts from the state that the earlier
// stacked conversions of this process left: their patches are read again
// first, and its entries carry their changes, while it writes only what its
// own inputs touch. A successful stacked conversion keeps its inputs for the
// ones after it, until DehKragForgetPatches starts afresh.
int DehKragStackPatches(int stack);
void DehKragForgetPatches();
int DehKragAddFile(const char *filename);
int DehKragAddLump(const char *data, int length, const char *infoname);
int DehKragRunConversion(const char *outname);
const char *DehKragGetError();
void DehKragShutdown();

#endif

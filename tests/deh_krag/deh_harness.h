// Test harness for the converter: runs conversions with capturing callbacks
// and reads the written PWAD back into named lumps.
#ifndef KRAG_TESTS_DEH_HARNESS_H
#define KRAG_TESTS_DEH_HARNESS_H

#include "deh_krag/deh_krag.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace deh_test
{
// Text gathered by CaptureMsg. The static inside an inline function is one object for the whole
// program, so a run has to clear it first or its checks could match the messages of an earlier
// one.
inline std::string &Messages()
{
    static std::string text;
    return text;
}

// Formats into a fixed buffer and appends to Messages(). vsnprintf cuts a message at 4095
// characters instead of overrunning.
inline void CaptureMsg(const char *fmt, ...)
{
    char buf[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    Messages() += buf;
}

// Goes to stderr and not to Messages(), because EXPECT_EXIT matches its pattern against the child
// process's stderr.
inline void CaptureFatal(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
}

// Percentages in the order reported. ConvertLumps empties the list before it starts a conversion.
inline std::vector<int> &ProgressValues()
{
    static std::vector<int> values;
    return values;
}

inline void CaptureBar(int percent) { ProgressValues().push_back(percent); }
inline void CaptureText(const char *) {}

// The table is static, so the returned pointer stays valid after the call. The initialisers follow
// the member order of dehconvfuncs_s.
inline const dehconvfuncs_s *Funcs()
{
    static const dehconvfuncs_s funcs = {CaptureFatal, CaptureMsg, CaptureBar, CaptureText};
    return &funcs;
}

struct lump_s
{
    // The name is held without its zero padding, and the offset counts from the start of the file.
    std::string name;
    int offset;
    std::string data;
};

// A PWAD read back; `ok` is false when its structure is broken.
struct wad_s
{
    bool ok = false;
    std::string bytes;
    std::vector<lump_s> lumps;

    // Returns the first lump of that name. The pointer leads into `lumps`, so it must not outlive
    // this object.
    const lump_s *Find(const std::string &name) const
    {
        for (const auto &l : lumps)
            if (l.name == name)
                return &l;
        return nullptr;
    }
    // A missing lump and an empty one both give an empty string; use Find to tell them apart.
    std::string Text(const std::string &name) const
    {
        const lump_s *l = Find(name);
        return l ? l->data : std::string();
    }
};

// The casts through uint8_t stop bytes above 127 from being sign-extended into the higher ones.
// The caller must make sure that four bytes are there.
inline int32_t Le32At(const std::string &b, size_t pos)
{
    return (int32_t)((uint8_t)b[pos] | ((uint8_t)b[pos + 1] << 8) | ((uint8_t)b[pos + 2] << 16) |
                     ((uint32_t)(uint8_t)b[pos + 3] << 24));
}

inline wad_s ReadWad(const std::string &bytes)
{
    wad_s wad;
    wad.bytes = bytes;
    if (bytes.size() < 12 || bytes.compare(0, 4, "PWAD") != 0)
        return wad;
    int count = Le32At(bytes, 4);
    int dir = Le32At(bytes, 8);
    // The directory must end exactly at the end of the file: two lumps with the directory at 36
    // need 36 + 32 = 68 bytes.
    if (count < 0 || dir < 12 || (size_t)dir + 16 * (size_t)count != bytes.size())
        return wad;
    for (int i = 0; i < count; i++)
    {
        int off = Le32At(bytes, dir + 16 * i);
        int len = Le32At(bytes, dir + 16 * i + 4);
        // Lump data must lie between the 12-byte header and the directory. Lumps read before a bad
        // entry stay in the list, with `ok` still false.
        if (off < 12 || len < 0 || (size_t)off + len > (size_t)dir)
            return wad;
        std::string name(bytes.data() + dir + 16 * i + 8, 8);
        // An eight-character name has no terminator; find then gives npos and substr keeps the
        // whole field.
        name = name.substr(0, name.find('\0'));
        wad.lumps.push_back({name, off, bytes.substr(off, len)});
    }
    wad.ok = true;
    return wad;
}

// One conversion of patch texts given as lumps.
struct result_s
{
    int status = -1;
    std::string error;
    std::string messages;
    wad_s wad;
};

// Runs the conversion of the inputs added into `out`, shuts the converter
// down and reads what it wrote.
inline void FinishConversion(const std::string &out, result_s &result)
{
    result.status = DehKragRunConversion(out.c_str());
    result.error = DehKragGetError();
    DehKragShutdown();
    result.messages = Messages();

    // If no output can be opened, `wad` keeps its defaults, with `ok` false.
    std::ifstream in(out, std::ios::binary);
    if (in)
    {
        std::stringstream ss;
        ss << in.rdbuf();
        result.wad = ReadWad(ss.str());
    }
}

inline result_s ConvertLumps(const std::vector<std::string> &patches, int version = 204,
                             bool quiet = false)
{
    krag_test::temp_dir_c dir;
    result_s result;
    Messages().clear();
    ProgressValues().clear();

    DehKragStartup(Funcs());
    DehKragSetVersion(version);
    DehKragSetQuiet(quiet);
    for (size_t i = 0; i < patches.size(); i++)
        DehKragAddLump(patches[i].data(), (int)patches[i].size(),
                       ("PATCH" + std::to_string(i)).c_str());

    FinishConversion(dir.File("out.zwa"), result);
    return result;
}

// Stacked conversions, one per patch in order, from the base game: each
// result is that patch's own output. A patch given as "" is refused
// (nothing to convert) and so is not kept for the ones after it.
inline std::vector<result_s> ConvertStacked(const std::vector<std::string> &patches)
{
    krag_test::temp_dir_c dir;
    std::vector<result_s> results;
    // Forgetting before and after the loop keeps stacked patches from leaking in from, or out to,
    // other tests.
    DehKragForgetPatches();
    for (size_t i = 0; i < patches.size(); i++)
    {
        result_s result;
        Messages().clear();
        DehKragStartup(Funcs());
        DehKragSetVersion(204);
        DehKragStackPatches(1);
        if (!patches[i].empty())
            DehKragAddLump(patches[i].data(), (int)patches[i].size(),
                           ("PATCH" + std::to_string(i)).c_str());
        FinishConversion(dir.File("out" + std::to_string(i) + ".zwa"), result);
        results.push_back(result);
    }
    DehKragForgetPatches();
    return results;
}

inline result_s Convert(const std::string &patch, int version = 204)
{
    return ConvertLumps({patch}, version);
}

// The text of one [NAME] entry of a lump, up to the next entry.
inline std::string Entry(const std::string &lump, const std::string &header)
{
    size_t pos = lump.find("[" + header + "]");
    if (pos == std::string::npos)
        return std::string();
    // Stops at the line break before the next header and keeps that break in the result.
    size_t end = lump.find("\n[", pos + 1);
    return lump.substr(pos, end == std::string::npos ? std::string::npos : end + 1 - pos);
}

// Does not check the identification, so an IWAD is accepted. An unreadable file or an unknown lump
// gives an empty string.
inline std::string ReadIwadLump(const std::string &path, const std::string &lump)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string b = ss.str();
    if (b.size() < 12)
        return std::string();
    int count = Le32At(b, 4), dir = Le32At(b, 8);
    for (int i = 0; i < count; i++)
    {
        std::string name(b.data() + dir + 16 * i + 8, 8);
        name = name.substr(0, name.find('\0'));
        if (name == lump)
            return b.substr(Le32At(b, dir + 16 * i), Le32At(b, dir + 16 * i + 4));
    }
    return std::string();
}

// Names come in directory order, with duplicates kept.
inline std::vector<std::string> IwadLumpNames(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string b = ss.str();
    std::vector<std::string> names;
    if (b.size() < 12)
        return names;
    int count = Le32At(b, 4), dir = Le32At(b, 8);
    for (int i = 0; i < count; i++)
    {
        std::string name(b.data() + dir + 16 * i + 8, 8);
        names.push_back(name.substr(0, name.find('\0')));
    }
    return names;
}
}

#endif

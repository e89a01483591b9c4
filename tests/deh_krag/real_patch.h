// A real patch from the shared data beside the source tree, and the Text
// blocks it holds, read here independently of the converter. The base texts
// those blocks quote are never written into a test: tests take them from the
// patch when they run, and skip when it is absent.
#ifndef KRAG_TESTS_DEH_REAL_PATCH_H
#define KRAG_TESTS_DEH_REAL_PATCH_H

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace deh_test
{
inline std::string RealPatchPath(const char *name)
{
    const char *source = getenv("KRAG_SOURCE_DIR");
    return std::string(source ? source : ".") + "/../shared/data/patches/" + name;
}

// The patch's bytes, or an empty string when it is absent.
inline std::string ReadRealPatch(const char *name)
{
    std::ifstream in(RealPatchPath(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct text_block_s
{
    std::string old_text;
    std::string new_text;
};

// The "Text old new" blocks in file order: both texts run on from the next
// line, each line end counting as one line feed.
inline std::vector<text_block_s> TextBlocks(const std::string &patch)
{
    std::string text;
    for (size_t i = 0; i < patch.size(); i++)
    {
        if (patch[i] == '\r')
        {
            text += '\n';
            if (i + 1 < patch.size() && patch[i + 1] == '\n')
                i++;
        }
        else
            text += patch[i];
    }

    std::vector<text_block_s> blocks;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;

        int old_len = 0, new_len = 0;
        if (line.compare(0, 5, "Text ") != 0 ||
            sscanf(line.c_str() + 5, "%d %d", &old_len, &new_len) != 2)
            continue;
        if (pos + old_len + new_len > text.size())
            break;
        blocks.push_back({text.substr(pos, old_len), text.substr(pos + old_len, new_len)});

        // Reading goes on with the line after the last one used.
        size_t last = pos + old_len + new_len;
        if (last > pos && text[last - 1] == '\n')
            pos = last;
        else
            pos = text.find('\n', last) == std::string::npos ? text.size()
                                                             : text.find('\n', last) + 1;
    }
    return blocks;
}

// The Text blocks of chex.deh that the language table gained rows for, by
// their place in the file, with the language key each replaces.
struct known_block_s
{
    int block;
    const char *key;
};

inline const std::vector<known_block_s> &ChexLanguageBlocks()
{
    static const std::vector<known_block_s> blocks = {
        {0, "QuitMsg"}, {20, "Episode1Text"}, {21, "Episode2Text"}, {22, "Episode3Text"},
        {23, "Episode4Text"}, {24, "Level7Text"}, {25, "Level12Text"}, {26, "Level21Text"},
        {27, "EndGameText"}, {28, "Level31Text"}, {29, "Level32Text"}, {30, "Set3Level7Text"},
        {31, "Set3Level12Text"}, {32, "Set3Level21Text"}, {33, "Set3EndGameText"},
        {34, "Set3Level31Text"}, {35, "Set3Level32Text"}, {36, "Set2Level7Text"},
        {37, "Set2Level12Text"}, {38, "Set2Level21Text"}, {39, "Set2EndGameText"},
        {40, "Set2Level31Text"}, {41, "Set2Level32Text"}, {46, "Title1"}, {49, "Title3"},
        {52, "Notice"}, {53, "Notice"}, {54, "Notice"}, {63, "NoLoadInNetGame"},
        {64, "QuickSaveOver"}, {65, "NoQLoadInNetGame"}, {66, "QuickLoad"}, {67, "NewNetGame"},
        {68, "NightmareCheck"}, {69, "Shareware"}, {70, "EndNetGame"}, {71, "EndGameCheck"},
        {72, "DefaultCHATMACRO1"}, {73, "DefaultCHATMACRO2"}, {74, "DefaultCHATMACRO3"},
        {75, "DefaultCHATMACRO4"}, {76, "DefaultCHATMACRO5"}, {77, "DefaultCHATMACRO6"},
        {78, "DefaultCHATMACRO7"}, {79, "DefaultCHATMACRO8"},
    };
    return blocks;
}
}

#endif

// Packs the resource WAD: a list of "NAME FILE" lines becomes a PWAD whose
// lumps are those files, in the list's order.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Builds the archive entirely in memory before touching the disk. The list is read line by line,
// each accepted entry is loaded into a lump_s holding its name and full contents, and the vector
// order becomes the order of both data and directory. The output is a 12-byte header, the lump
// data back to back, then 16 bytes of directory per lump. A bad entry or missing file ends the run
// before anything is written.
struct lump_s
{
    std::string name;
    std::string data;
};

static bool ReadWhole(const std::string &path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Lump names are at most eight characters of upper case letters, digits
// and the few signs the base game uses.
static bool ValidLumpName(const std::string &name)
{
    if (name.empty() || name.size() > 8)
        return false;
    for (char c : name)
        if (!(isupper((unsigned char)c) || isdigit((unsigned char)c) || strchr("_-[]\\", c)))
            return false;
    return true;
}

static void PutLe32(std::string &out, uint32_t v)
{
    // Lowest byte first, whatever the host's byte order: 300 (0x12C) becomes 2C 01 00 00.
    for (int i = 0; i < 4; i++)
        out.push_back((char)((v >> (8 * i)) & 0xFF));
}

int main(int argc, char **argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: " << argv[0] << " OUTPUT.wad LIST [DIR...]\n"
                  << "  each LIST line is 'NAME FILE'; FILE is looked for in each DIR in turn\n";
        return 2;
    }
    std::ifstream list(argv[2]);
    if (!list)
    {
        std::cerr << "wadpack: cannot read " << argv[2] << "\n";
        return 1;
    }

    std::vector<lump_s> lumps;
    std::string line;
    int line_no = 0;
    while (std::getline(list, line))
    {
        line_no++;
        std::istringstream ls(line);
        std::string name, file;
        if (!(ls >> name) || name[0] == '#')
            continue;
        if (!(ls >> file) || !ValidLumpName(name))
        {
            std::cerr << argv[2] << ":" << line_no << ": bad entry '" << line << "'\n";
            return 1;
        }
        lump_s lump{name, {}};
        bool found = false;
        // The first directory holding the file wins, so earlier DIR arguments override later ones.
        // With no DIR given, no entry can be found.
        for (int d = 3; d < argc && !found; d++)
            found = ReadWhole(std::string(argv[d]) + "/" + file, lump.data);
        if (!found)
        {
            std::cerr << argv[2] << ":" << line_no << ": cannot find " << file << "\n";
            return 1;
        }
        lumps.push_back(std::move(lump));
    }

    std::string out = "PWAD";
    PutLe32(out, (uint32_t)lumps.size());
    // The directory follows the data: lumps of 5 and 7 bytes put it at 12 + 5 + 7 = 24, and their
    // own positions come out as 12 and 17.
    uint32_t dir_offset = 12;
    for (const lump_s &l : lumps)
        dir_offset += (uint32_t)l.data.size();
    PutLe32(out, dir_offset);
    for (const lump_s &l : lumps)
        out += l.data;
    uint32_t pos = 12;
    for (const lump_s &l : lumps)
    {
        PutLe32(out, pos);
        PutLe32(out, (uint32_t)l.data.size());
        // Zero-filled so that short names are padded; ValidLumpName has already limited the copy
        // to eight bytes.
        char name[8] = {0};
        memcpy(name, l.name.data(), l.name.size());
        out.append(name, 8);
        pos += (uint32_t)l.data.size();
    }

    // Writing to a temporary name and renaming it keeps a failed write from leaving a half-written
    // file under the output name.
    std::string tmp = std::string(argv[1]) + ".tmp";
    std::ofstream wad(tmp, std::ios::binary);
    wad.write(out.data(), (std::streamsize)out.size());
    wad.close();
    if (!wad || std::rename(tmp.c_str(), argv[1]) != 0)
    {
        std::cerr << "wadpack: cannot write " << argv[1] << "\n";
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}

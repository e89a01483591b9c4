// A reader of save files written for the tests alone, from the byte
// format: every array's elements as field texts, named by the structure
// descriptions the file holds. Numbers read as decimal, floats as %g, texts
// as themselves (the null string as "null"); an embedded record's fields
// are named "field.sub", elements of counted fields "field[i]".
#ifndef KRAG_TESTS_SAVE_READER_H
#define KRAG_TESTS_SAVE_READER_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

namespace krag_test
{

using saved_elem_t = std::map<std::string, std::string>;
using saved_file_t = std::map<std::string, std::vector<saved_elem_t>>;

// The top-level chunks of a save file in file order: each one's marker and
// its data, inflated.
using saved_chunks_t = std::vector<std::pair<std::string, std::string>>;

// The constructor cuts the bytes into inflated chunks, and Read then walks them in file order with
// one cursor, `buf` and `at`, which Byte, Int, Float and Str move forward. Record names an
// element's values by the rows that a Stru chunk gave. The Stru and Arry chunks of an array must
// therefore come before its Data chunk.
class save_reader_c
{
public:
    explicit save_reader_c(const std::string &bytes)
    {
        // The 16 bytes of file header are skipped unread. Each chunk is then a marker, its stored
        // size and its inflated size, 4 bytes each, followed by the stored bytes; the marker ENDE
        // ends the walk.
        size_t p = 16;
        while (p + 4 <= bytes.size() && bytes.compare(p, 4, "ENDE") != 0)
        {
            const std::string marker = bytes.substr(p, 4);
            const uint32_t s = Le(bytes, p + 4, 4), n = Le(bytes, p + 8, 4);
            std::string data = bytes.substr(p + 12, s);
            // Equal sizes mark data that was stored without compression, which must be taken as it
            // is.
            if (s != n)
            {
                std::string out(n, '\0');
                uLongf len = n;
                uncompress(reinterpret_cast<Bytef *>(&out[0]), &len,
                           reinterpret_cast<const Bytef *>(data.data()), s);
                data = out;
            }
            chunks.push_back({marker, data});
            p += 12 + s;
        }
    }

    // The reference lives only as long as the reader: from a temporary reader the chunks have to
    // be copied in the same statement.
    const saved_chunks_t &Chunks() const { return chunks; }

    saved_file_t Read()
    {
        saved_file_t out;
        for (const auto &c : chunks)
        {
            at = 0;
            buf = &c.second;
            if (c.first == "Stru")
            {
                const uint32_t count = Int();
                stru_s s;
                const std::string name = Str();
                // The marker stands between the name and the rows, so it has to be read for the
                // cursor to reach the first row.
                s.marker = Str();
                for (uint32_t i = 0; i < count; i++)
                {
                    row_s r;
                    r.kind = Byte();
                    r.size = Byte();
                    r.count = static_cast<int>(Le(*buf, at, 2));
                    at += 2;
                    r.name = Str();
                    // Only these two kinds are followed by a type name; reading one for another
                    // kind would shift all the rows after it.
                    if (r.kind == 2 || r.kind == 4)
                        r.type = Str();
                    s.rows.push_back(r);
                }
                structs[name] = s;
            }
            else if (c.first == "Arry")
            {
                const uint32_t count = Int();
                const std::string name = Str();
                // An array's elements find their rows in two steps: array name to structure name
                // here, structure name to rows in `structs`.
                arrays[name] = Str();
                counts[name] = count;
            }
            else if (c.first == "Data")
            {
                const std::string name = Str();
                // Indexing makes the entry even when the array has no elements, so an empty array
                // differs from one the file lacks.
                std::vector<saved_elem_t> &elems = out[name];
                // Chunks are padded: the element count says where they end.
                for (uint32_t i = 0; i < counts[name]; i++)
                {
                    saved_elem_t e;
                    Record(structs[arrays[name]], "", &e);
                    elems.push_back(e);
                }
            }
        }
        return out;
    }

private:
    struct row_s
    {
        int kind, size, count;
        std::string name, type;
    };
    struct stru_s
    {
        std::string marker;
        std::vector<row_s> rows;
    };

    static uint32_t Le(const std::string &b, size_t at, int n)
    {
        uint32_t v = 0;
        // The lowest byte comes first. Each goes through uint8_t, as a char above 0x7F would
        // otherwise be sign-extended over the higher bytes.
        for (int i = 0; i < n; i++)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
        return v;
    }
    uint32_t Byte() { return Le(*buf, at++, 1); }
    uint32_t Int()
    {
        const uint32_t v = Le(*buf, at, 4);
        at += 4;
        return v;
    }
    std::string Float()
    {
        // The value is m * 2^(e - 286). For example, e = 256 and m = 2^30 give 2^30 * 2^-30 = 1.
        const uint32_t e = Le(*buf, at, 2);
        const int32_t m = static_cast<int32_t>(Le(*buf, at + 2, 4));
        at += 6;
        char text[32];
        snprintf(text, sizeof(text), "%g", std::ldexp(static_cast<double>(m), int(e) - 286));
        return text;
    }
    std::string Str()
    {
        // The lead byte 0xDE is the null string and has nothing after it; any other lead byte is
        // followed by a 2-byte length and the text.
        if (Byte() == 0xDE)
            return "null";
        const uint32_t n = Le(*buf, at, 2);
        at += 2;
        const std::string s = buf->substr(at, n);
        at += n;
        return s;
    }

    // One record chunk: its marker, length, then its fields, padded.
    void Record(const stru_s &s, const std::string &prefix, saved_elem_t *e)
    {
        // The end is taken from the stored length before any field is read, so that padding is
        // stepped over and an embedded record leaves the cursor right for its parent's next field.
        const size_t end = at + 8 + Le(*buf, at + 4, 4);
        at += 8;
        for (const row_s &r : s.rows)
        {
            for (int i = 0; i < r.count; i++)
            {
                std::string name = prefix + r.name;
                if (r.count > 1)
                    name += "[" + std::to_string(i) + "]";
                if (r.kind == 3)
                    (*e)[name] = Str();
                else if (r.kind == 4)
                    Record(structs[StructOf(r.type)], name + ".", e);
                else if (r.size == 4)
                    (*e)[name] = std::to_string(static_cast<int32_t>(Int()));
                else
                {
                    std::string v;
                    // A float takes 6 bytes, so a size of 18 reads as three numbers with spaces
                    // between them.
                    for (int k = 0; k < r.size / 6; k++)
                        v += (k ? " " : "") + Float();
                    (*e)[name] = v;
                }
            }
        }
        at = end;
    }

    // The players' weapon sprites name their structure differently.
    static std::string StructOf(const std::string &type)
    {
        return type == "psprite_t" ? "pspdef_t" : type;
    }

    saved_chunks_t chunks;
    std::map<std::string, stru_s> structs;
    std::map<std::string, std::string> arrays;
    std::map<std::string, uint32_t> counts;
    // Points into `chunks`, which must not change while Read runs.
    const std::string *buf = nullptr;
    size_t at = 0;
};

inline saved_file_t ReadSavedFile(const std::string &bytes)
{
    return save_reader_c(bytes).Read();
}

}  // namespace krag_test

#endif

// Edits of save files for the tests, from the byte format: a field of an
// array's element given another value, and the file written back as a
// hostile file would come, its chunks stored raw and its checksum right.
// Fields are named as the save reader names them: "field", "field[i]" for
// an element of a counted field, "field.sub" for a field of an embedded
// record.
#ifndef KRAG_TESTS_SAVE_EDITOR_H
#define KRAG_TESTS_SAVE_EDITOR_H

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "plib/checksum.h"
#include "src/save/sv_chunk.h"

namespace krag_test
{

// Takes a save file apart into chunks, decodes the elements of its Data chunks into records,
// changes single values there and puts the file together again. The constructor splits and unpacks
// the chunks, then parses them in file order, because a Data chunk can be read only once the Stru
// and Arry chunks describing it have filled structs and arrays. Elements and Value lead the
// callers to a value, and the number setters keep the width it was read with. Bytes encodes the
// Data chunks from the records, so edits show up there and not in the chunk's own data.
class save_editor_c
{
public:
    explicit save_editor_c(const std::string &bytes) : header(bytes.substr(0, 16))
    {
        size_t p = 16;
        while (p + 12 <= bytes.size() && bytes.compare(p, 4, "ENDE") != 0)
        {
            // A chunk head is 12 bytes: marker, stored size, unpacked size. Equal sizes mean raw
            // data; different ones mean zlib data, so stored 40 and unpacked 100 is inflated to
            // 100 bytes.
            const uint32_t s = Le(bytes, p + 4, 4), n = Le(bytes, p + 8, 4);
            std::string data = bytes.substr(p + 12, s);
            if (s != n)
            {
                std::string out(n, '\0');
                uLongf len = n;
                uncompress(reinterpret_cast<Bytef *>(&out[0]), &len,
                           reinterpret_cast<const Bytef *>(data.data()), s);
                data = out;
            }
            chunks.push_back({bytes.substr(p, 4), data, {}, {}});
            // Steps by the stored size, not the unpacked one, since p counts bytes of the file.
            p += 12 + s;
        }
        for (chunk_s &c : chunks)
            Parse(&c);
    }

    // The index of the first element of `array` whose field reads `text`.
    int Find(const std::string &array, const std::string &path, const std::string &text)
    {
        std::vector<std::unique_ptr<record_s>> &elems = Elements(array);
        for (size_t i = 0; i < elems.size(); i++)
        {
            const value_s &v = Value(*elems[i], path);
            // The null string matches no text, not even an empty one, because has_text must be
            // set.
            if (v.kind == 3 && v.has_text && v.text == text)
                return static_cast<int>(i);
        }
        throw std::runtime_error("no " + array + " element with " + path + " " + text);
    }

    int GetInt(const std::string &array, int elem, const std::string &path)
    {
        // elem counts from 0, as Find returns it. Le throws when the value holds fewer than four
        // bytes, which includes strings and embedded records, whose bytes stay empty.
        const value_s &v = Value(*Elements(array)[elem], path);
        return static_cast<int32_t>(Le(v.bytes, 0, 4));
    }

    void SetInt(const std::string &array, int elem, const std::string &path, int32_t value)
    {
        value_s &v = Value(*Elements(array)[elem], path);
        // An embedded record is refused as well: its bytes are empty, so the size test fails.
        Check(v.kind != 3 && v.bytes.size() == 4, path);
        v.bytes = Bytes4(static_cast<uint32_t>(value));
    }

    // Floats as the writer encodes them, one per element of the field.
    void SetFloats(const std::string &array, int elem, const std::string &path,
                   const std::vector<float> &values)
    {
        std::string raw;
        for (float f : values)
        {
            uint16_t e;
            int32_t m;
            SV_EncodeFloat(f, &e, &m);
            // Each float adds six bytes, two of exponent and four of mantissa, so a 12-byte value
            // takes exactly two floats; SetRaw throws on any other number.
            raw += RawFloat(e, m);
        }
        SetRaw(array, elem, path, raw);
    }

    // A float's exponent field and mantissa as they are, which may be
    // more than the writer ever makes.
    static std::string RawFloat(uint16_t exponent, int32_t mantissa)
    {
        return std::string{static_cast<char>(exponent), static_cast<char>(exponent >> 8)} +
               Bytes4(static_cast<uint32_t>(mantissa));
    }

    void SetRaw(const std::string &array, int elem, const std::string &path,
                const std::string &raw)
    {
        value_s &v = Value(*Elements(array)[elem], path);
        // Values have no length of their own in the file. One of another size would shift every
        // field after it in the record.
        Check(v.kind == 1 && v.bytes.size() == raw.size(), path);
        v.bytes = raw;
    }

    // Null for the null string.
    void SetText(const std::string &array, int elem, const std::string &path, const char *text)
    {
        value_s &v = Value(*Elements(array)[elem], path);
        Check(v.kind == 3, path);
        v.has_text = text != nullptr;
        v.text = text ? text : "";
    }

    std::string Bytes() const
    {
        std::string out = header;
        for (const chunk_s &c : chunks)
        {
            std::string data = c.data;
            if (c.marker == "Data")
            {
                // Same order as Parse reads: the array's name first, then the elements one after
                // another.
                data = Str(true, c.array);
                for (const auto &e : c.elems)
                    data += Write(*e);
            }
            // The zeros are counted in the sizes written below, so 5 bytes become 8 and the next
            // chunk starts right after them.
            while (data.size() % 4)
                data += '\0';
            // Writing the same size twice is what marks the chunk as raw.
            out += c.marker + Bytes4(static_cast<uint32_t>(data.size())) +
                   Bytes4(static_cast<uint32_t>(data.size())) + data;
        }
        // The tail repeats the first eight bytes of the header. The checksum covers everything
        // before it, this tail included, so it has to be computed last.
        out += "ENDE" + header.substr(0, 8);
        plib::crc32_c sum;
        sum.AddBlock(reinterpret_cast<const uint8_t *>(out.data()), static_cast<int>(out.size()));
        return out + Bytes4(sum.crc);
    }

private:
    // One field of a struct as a Stru chunk describes it. Kind 3 is a string and kind 4 an
    // embedded record; the other kinds are taken as size plain bytes.
    struct row_s
    {
        int kind, size, count;
        std::string name, type;
    };
    struct record_s;
    // The kind decides which member counts: text and has_text for 3, record for 4, bytes for the
    // rest.
    struct value_s
    {
        int kind = 0;
        std::string bytes;
        bool has_text = false;
        std::string text;
        std::unique_ptr<record_s> record;
    };
    // names keeps the order of the file, which the map loses by sorting; Write depends on it.
    struct record_s
    {
        std::string marker;
        std::vector<std::string> names;
        std::map<std::string, value_s> values;
    };
    struct chunk_s
    {
        std::string marker, data, array;
        std::vector<std::unique_ptr<record_s>> elems;
    };

    static void Check(bool ok, const std::string &what)
    {
        if (!ok)
            throw std::runtime_error("field " + what + " is not of that kind");
    }

    // Little-endian, so bytes 34 12 give 0x1234. The cast through uint8_t keeps bytes from 0x80 up
    // from spreading their sign into the higher bits.
    static uint32_t Le(const std::string &b, size_t at, int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(b.at(at + i))) << (8 * i);
        return v;
    }
    static std::string Bytes4(uint32_t v)
    {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    }
    // The null string is the single byte DE. Others are AA, a 16-bit length and the characters:
    // "IMP" becomes AA 03 00 I M P. The length field holds at most 65535.
    static std::string Str(bool present, const std::string &s)
    {
        if (!present)
            return std::string(1, '\xDE');
        return std::string(1, '\xAA') + static_cast<char>(s.size()) +
               static_cast<char>(s.size() >> 8) + s;
    }

    std::string Take(size_t n)
    {
        const std::string s = buf->substr(at, n);
        at += n;
        return s;
    }
    uint32_t Int() { return Le(Take(4), 0, 4); }
    // Any first byte other than AA counts as the null string and nothing more is consumed.
    std::string TakeStr(bool *present)
    {
        *present = Take(1)[0] == '\xAA';
        return *present ? Take(Le(Take(2), 0, 2)) : "";
    }
    std::string TakeStr()
    {
        bool present;
        return TakeStr(&present);
    }

    void Parse(chunk_s *c)
    {
        buf = &c->data;
        at = 0;
        if (c->marker == "Stru")
        {
            const uint32_t count = Int();
            const std::string name = TakeStr();
            // A second string follows the struct's name; it is read just to move past it.
            TakeStr();
            std::vector<row_s> &rows = structs[name];
            for (uint32_t i = 0; i < count; i++)
            {
                row_s r;
                r.kind = static_cast<uint8_t>(Take(1)[0]);
                r.size = static_cast<uint8_t>(Take(1)[0]);
                r.count = static_cast<int>(Le(Take(2), 0, 2));
                r.name = TakeStr();
                // The type name is in the file for these two kinds alone, so reading it for
                // another would put the cursor out of step.
                if (r.kind == 2 || r.kind == 4)
                    r.type = TakeStr();
                rows.push_back(r);
            }
        }
        else if (c->marker == "Arry")
        {
            const uint32_t count = Int();
            const std::string name = TakeStr();
            // Keeps the struct's name and the element count, which the Data chunk does not repeat.
            arrays[name] = {TakeStr(), count};
        }
        else if (c->marker == "Data")
        {
            c->array = TakeStr();
            const auto &a = arrays.at(c->array);
            for (uint32_t i = 0; i < a.second; i++)
                c->elems.push_back(Read(a.first));
        }
    }

    std::unique_ptr<record_s> Read(const std::string &struct_name)
    {
        auto r = std::make_unique<record_s>();
        r->marker = Take(4);
        // The length does not count its own four bytes, hence the 4. The cursor still stands on
        // the length here.
        const size_t end = at + 4 + Le(*buf, at, 4);
        at += 4;
        for (const row_s &row : structs.at(struct_name))
        {
            for (int i = 0; i < row.count; i++)
            {
                std::string name = row.name;
                // A field with count 3 becomes three values, "f[0]" to "f[2]"; with count 1 it
                // keeps its plain name.
                if (row.count > 1)
                    name += "[" + std::to_string(i) + "]";
                value_s v;
                v.kind = row.kind;
                // Records of type psprite_t are laid out by the struct stored as pspdef_t, so the
                // name is changed before the lookup.
                if (row.kind == 3)
                    v.text = TakeStr(&v.has_text);
                else if (row.kind == 4)
                    v.record = Read(row.type == "psprite_t" ? "pspdef_t" : row.type);
                else
                    v.bytes = Take(row.size);
                r->names.push_back(name);
                r->values[name] = std::move(v);
            }
        }
        // Jumps over the padding: a body of 10 bytes is stored with length 12, and the next record
        // starts after those 12.
        at = end;
        return r;
    }

    // The reverse of Read. An embedded record is written whole, with its own marker, length and
    // padding, and the outer length includes all of it.
    static std::string Write(const record_s &r)
    {
        std::string body;
        for (const std::string &name : r.names)
        {
            const value_s &v = r.values.at(name);
            body += v.kind == 3 ? Str(v.has_text, v.text) : v.kind == 4 ? Write(*v.record) : v.bytes;
        }
        while (body.size() % 4)
            body += '\0';
        return r.marker + Bytes4(static_cast<uint32_t>(body.size())) + body;
    }

    std::vector<std::unique_ptr<record_s>> &Elements(const std::string &array)
    {
        for (chunk_s &c : chunks)
            if (c.marker == "Data" && c.array == array)
                return c.elems;
        throw std::runtime_error("no array " + array);
    }

    // Splits at the first dot and goes on in the embedded record: "a[1].b" finds "a[1]" here, then
    // "b" inside it. What stands before a dot must be a field of kind 4.
    static value_s &Value(record_s &r, const std::string &path)
    {
        const size_t dot = path.find('.');
        const std::string head = path.substr(0, dot);
        const auto it = r.values.find(head);
        if (it == r.values.end())
            throw std::runtime_error("no field " + head);
        value_s &v = it->second;
        return dot == std::string::npos ? v : Value(*v.record, path.substr(dot + 1));
    }

    std::string header;
    std::vector<chunk_s> chunks;
    std::map<std::string, std::vector<row_s>> structs;
    std::map<std::string, std::pair<std::string, uint32_t>> arrays;
    // The read cursor shared by Take, Int, TakeStr, Parse and Read. Parse points it at the start
    // of each chunk's data.
    const std::string *buf = nullptr;
    size_t at = 0;
};

}  // namespace krag_test

#endif

// A growable byte buffer with spare room beyond its length, for data built
// up a few bytes at a time (the MIDI tracks of the MUS converter).
#ifndef PLIB_BYTEARRAY_H
#define PLIB_BYTEARRAY_H

namespace plib
{
class bytearray_c
{
public:
    // A buffer of `length` uninitialised bytes, nothing reserved.
    explicit bytearray_c(int length = 0);
    ~bytearray_c();

    bytearray_c(const bytearray_c &) = delete;
    bytearray_c &operator=(const bytearray_c &) = delete;

    int GetLength() const { return length; }
    int GetReserved() const { return reserved; }
    const unsigned char *GetData() const { return data; }

    // Exactly new_length bytes, nothing reserved; the first bytes are kept.
    void Resize(int new_length);
    // new_length bytes in use and `reserve` more allocated behind them.
    void Resize(int new_length, int reserve);
    // Length 0; the bytes become reserve, nothing is freed.
    void Clear();

    void Read(int pos, void *dest, int count) const;
    // Writes inside the current length; never grows the buffer.
    void Write(int pos, const void *src, int count);

    // A byte of the buffer; an index outside it ends the program.
    unsigned char &operator[](int index);

    void Append(unsigned char value);
    void Append(const void *src, int count);

private:
    void Reallocate(int new_length, int reserve);

    unsigned char *data;
    int length;
    int reserved;
};
}

#endif

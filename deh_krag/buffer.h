// The patch sources: an abstract byte stream and its one implementation, a
// whole patch held in memory (read from a file or copied from a lump).
#ifndef DEH_KRAG_BUFFER_H
#define DEH_KRAG_BUFFER_H

namespace Deh_Krag
{
class parse_buffer_api
{
public:
    virtual ~parse_buffer_api() {}

    virtual bool eof() = 0;
    virtual bool error() = 0;
    virtual int read(void *dest, int count) = 0;
    virtual int getch() = 0;
    virtual void ungetch(int c) = 0;
    virtual bool isBinary() const = 0;
    virtual void showProgress() = 0;
};

class memory_buffer_c : public parse_buffer_api
{
public:
    // Copies `length` bytes of `data`, appending one zero byte.
    memory_buffer_c(const char *data, int length);
    ~memory_buffer_c() override;

    memory_buffer_c(const memory_buffer_c &) = delete;
    memory_buffer_c &operator=(const memory_buffer_c &) = delete;

    bool eof() override;
    bool error() override;
    int read(void *dest, int count) override;
    int getch() override;
    void ungetch(int c) override;
    bool isBinary() const override;
    void showProgress() override;

    // Back to the first byte, to read the patch again.
    void rewind() { buf_pos = 0; }

private:
    char *buf_data;
    int buf_length;
    int buf_pos;
};

namespace Buffer
{
// The whole file as a memory buffer, or null with the error text set.
memory_buffer_c *OpenFile(const char *path);
}
}

#endif

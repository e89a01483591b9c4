// Writes MUS scores event by event for tests of the MUS readers.
#ifndef KRAG_TESTS_MUS_WRITER_H
#define KRAG_TESTS_MUS_WRITER_H

#include <string>
#include <vector>

namespace krag_test
{
// Writes MUS scores event by event; Delay() puts a delay after the last
// event written.
class mus_writer_c
{
public:
    mus_writer_c &Release(int ch, int note) { return Event(0, ch, {note}); }
    // A note with a volume carries bit 7 and a second byte: Play(0, 60, 100) writes 10 BC 64.
    // Without one the note stands alone.
    mus_writer_c &Play(int ch, int note, int volume = -1)
    {
        if (volume < 0)
            return Event(1, ch, {note});
        return Event(1, ch, {note | 0x80, volume});
    }
    mus_writer_c &Pitch(int ch, int value) { return Event(2, ch, {value}); }
    mus_writer_c &System(int ch, int number) { return Event(3, ch, {number}); }
    mus_writer_c &Control(int ch, int number, int value) { return Event(4, ch, {number, value}); }
    // An event byte with no data behind it, whatever the type would normally need.
    mus_writer_c &Raw(int type, int ch) { return Event(type, ch, {}); }
    mus_writer_c &End() { return Event(6, 0, {}); }

    // Marks the last event with bit 7, then appends the ticks in groups of seven bits, highest
    // first, with bit 7 on all but the last: 200 becomes 81 48. Call it once, directly after an
    // event.
    mus_writer_c &Delay(unsigned int ticks)
    {
        score[last_event] |= 0x80;
        std::string bytes(1, (char)(ticks & 0x7F));
        while (ticks >>= 7)
            bytes.insert(bytes.begin(), (char)(0x80 | (ticks & 0x7F)));
        score += bytes;
        return *this;
    }

    // Header, a two-entry instrument list, then the score.
    std::string Bytes(int channels = 1) const
    {
        std::string instruments = Le16(0) + Le16(1);
        // The header takes 16 bytes and the instruments 4, so the score starts at 20.
        int start = 16 + instruments.size();
        return "MUS\x1A" + Le16(score.size()) + Le16(start) + Le16(channels) + Le16(0) +
               Le16(2) + Le16(0) + instruments + score;
    }

    static std::string Le16(int v) { return {(char)(v & 0xFF), (char)((v >> 8) & 0xFF)}; }

private:
    // Notes where the event byte stands so that Delay can still change it after data has followed.
    mus_writer_c &Event(int type, int ch, std::vector<int> data)
    {
        last_event = score.size();
        score += (char)((type << 4) | ch);
        for (int d : data)
            score += (char)d;
        return *this;
    }

    std::string score;
    size_t last_event = 0;
};

}

#endif

// A calendar date and time, as file times and save games carry them.
#ifndef PLIB_TIMESTAMP_H
#define PLIB_TIMESTAMP_H

#include <cstdint>

namespace plib
{
// A new or cleared stamp is 1 January 1900, 00:00:00.
class timestamp_c
{
public:
    timestamp_c() { Clear(); }

    void Clear();
    // Stores the values as given, unchecked.
    void Set(uint8_t day, uint8_t month, uint16_t year, uint8_t hour,
             uint8_t minute, uint8_t second);

    // Negative, zero or positive as this stamp is earlier than, equal to or
    // later than `other` (only the sign means anything).
    int Cmp(const timestamp_c &other) const;
    // A real calendar date and time of day, leap years counted.
    bool IsValid() const;

    // Day in bits 0-5, month in bits 6-11, year in bits 22-31; the time is
    // left alone.
    void DecodeDate(unsigned int packed);
    // Hour in bits 0-4, minute in bits 5-10, second 0; the date is left
    // alone.
    void DecodeTime(unsigned int packed);

    uint8_t second;
    uint8_t minute;
    uint8_t hour;
    uint8_t day;
    uint8_t month;
    uint16_t year;
};
}

#endif

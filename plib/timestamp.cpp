// Calendar dates and times: comparison, validity and the packed forms.
#include "plib/timestamp.h"

namespace plib
{
void timestamp_c::Clear()
{
    Set(1, 1, 1900, 0, 0, 0);
}

void timestamp_c::Set(uint8_t day, uint8_t month, uint16_t year, uint8_t hour,
                      uint8_t minute, uint8_t second)
{
    this->second = second;
    this->minute = minute;
    this->hour = hour;
    this->day = day;
    this->month = month;
    this->year = year;
}

// Compares from year down to second, and the first difference decides. Only the sign is meaningful
// across fields: 2000 against 1999 returns 1, as does a gap of one second.
int timestamp_c::Cmp(const timestamp_c &other) const
{
    const int mine[6] = {year, month, day, hour, minute, second};
    const int theirs[6] = {other.year, other.month, other.day,
                           other.hour, other.minute, other.second};
    for (int i = 0; i < 6; i++)
        if (mine[i] != theirs[i])
            return mine[i] - theirs[i];
    return 0;
}

static bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool timestamp_c::IsValid() const
{
    // Day 0 and month 0 name no date, however the other fields read.
    if (year == 0 || month == 0 || month > 12 || day == 0 || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    // Every month has 28 days, so the switch only sees later days; February then passes only for
    // day 29 in a leap year.
    if (day <= 28)
        return true;

    switch (month)
    {
    case 4: case 6: case 9: case 11:
        return day <= 30;
    case 2:
        return IsLeapYear(year) && day <= 29;
    default:
        return day <= 31;
    }
}

// The masks do not enforce calendar ranges, so IsValid is still needed. The low bits of 335 give
// day 15 and month 5.
void timestamp_c::DecodeDate(unsigned int packed)
{
    day = packed & 0x3F;
    month = (packed >> 6) & 0x3F;
    year = (uint16_t)(packed >> 22);
}

// The packed value carries no seconds: 974 gives 14:30:00. The date fields stay unchanged.
void timestamp_c::DecodeTime(unsigned int packed)
{
    hour = packed & 0x1F;
    minute = (packed >> 5) & 0x3F;
    second = 0;
}
}

// Switch definitions: the "SWITCHES" kind and the reader of the binary
// SWITCHES lump.
#include "qsl/switches.h"

#include <cstring>

#include "qsl/fields.h"
#include "qsl/sounds.h"

switchdef_container_c switchdefs;

static switchdef_c *dynamic_switchdef;

constexpr int SWITCH_DEFAULT_TIME = 35;

// A record of the lump: off name (9 bytes), on name (9), episode (2).
constexpr int SWITCH_RECORD = 20;
constexpr int SWITCH_ON_AT = 9;
constexpr int SWITCH_EPISODE_AT = 18;
constexpr int LUMP_NAME_CHARS = 8;

static const commandlist_s switch_commands[] = {
    { "ON_TEXTURE", QSL_MainGetLumpName, QSL_FIELD(switchdef_c, on_name), nullptr },
    { "OFF_TEXTURE", QSL_MainGetLumpName, QSL_FIELD(switchdef_c, off_name), nullptr },
    { "ON_SOUND", QSL_MainLookupSound, QSL_FIELD(switchdef_c, on_sfx), nullptr },
    { "OFF_SOUND", QSL_MainLookupSound, QSL_FIELD(switchdef_c, off_sfx), nullptr },
    { "TIME", QSL_MainGetTime, QSL_FIELD(switchdef_c, time), nullptr },
    { "SOUND", QSL_MainLookupSound, QSL_FIELD(switchdef_c, on_sfx), nullptr },
    { nullptr, nullptr, nullptr, nullptr },
};

switchdef_c::switchdef_c() : on_image(nullptr), off_image(nullptr)
{
    Default();
}

void switchdef_c::Default()
{
    memset(on_name, 0, sizeof(on_name));
    memset(off_name, 0, sizeof(off_name));
    on_sfx = nullptr;
    off_sfx = nullptr;
    time = SWITCH_DEFAULT_TIME;
}

void switchdef_c::CopyDetail(const switchdef_c &other)
{
    memcpy(on_name, other.on_name, 9);
    on_name[9] = 0;
    memcpy(off_name, other.off_name, 9);
    off_name[9] = 0;
    on_sfx = other.on_sfx;
    off_sfx = other.off_sfx;
    time = other.time;
}

switchdef_c *switchdef_container_c::Find(const char *name) const
{
    int index = FindFirst(name);
    return index < 0 ? nullptr : (*this)[index];
}

static void SwitchStartEntry(const char *name, bool extend)
{
    if (!name || !name[0])
    {
        QSL_WarnError("New switch entry is missing a name!");
        name = "SWITCH_WITH_NO_NAME";
    }

    dynamic_switchdef = switchdefs.Find(name);
    if (dynamic_switchdef)
    {
        if (!extend)
            dynamic_switchdef->Default();
        return;
    }

    if (extend)
        QSL_Error("Unknown switch to extend: %s\n", name);

    dynamic_switchdef = switchdefs.Append(new switchdef_c);
    dynamic_switchdef->name.Set(name);
}

static void SwitchParseField(const char *field, const char *contents, int, bool)
{
    if (!QSL_MainParseField(switch_commands, field, contents, dynamic_switchdef))
        QSL_WarnError("Unknown switch.qsl command: %s\n", field);
}

static void SwitchFinishEntry()
{
    if (!dynamic_switchdef->on_name[0])
        QSL_Error("Missing first name for switch.\n");
    if (!dynamic_switchdef->off_name[0])
        QSL_Error("Missing last name for switch.\n");
    if (dynamic_switchdef->time <= 0)
        QSL_Error("Bad time value for switch: %d\n", dynamic_switchdef->time);
}

static void SwitchClearAll()
{
    switchdefs.Clear();
}

static const readinfo_s switch_readinfo = {
    "Switches",       "switch.qsl",     "QSLSWTH",         "SWITCHES",     nullptr, 0,
    SwitchStartEntry, SwitchParseField, SwitchFinishEntry, SwitchClearAll,
};

bool QSL_ReadSwitch(const void *data, int size)
{
    return QSL_ReadKind(switch_readinfo, data, size);
}

void QSL_SwitchInit()
{
    switchdefs.Clear();
}

void QSL_SwitchCleanUp()
{
    switchdefs.Trim();
}

void QSL_LumpRecordName(const unsigned char *at, int limit, char *name)
{
    int length = 0;
    while (length < limit && at[length])
        length++;
    memcpy(name, at, length);
    name[length] = 0;
}

void QSL_ParseSWITCHES(const unsigned char *data, int size)
{
    for (; data && size >= SWITCH_RECORD && data[SWITCH_EPISODE_AT] != 0;
         data += SWITCH_RECORD, size -= SWITCH_RECORD)
    {
        char off[LUMP_NAME_CHARS + 1];
        char on[LUMP_NAME_CHARS + 1];
        QSL_LumpRecordName(data, LUMP_NAME_CHARS, off);
        QSL_LumpRecordName(data + SWITCH_ON_AT, LUMP_NAME_CHARS, on);

        plib::Debugf("- SWITCHES LUMP: off '%s' : on '%s'\n", off, on);

        if (!off[0] || !on[0])
            continue;

        switchdef_c *def = switchdefs.Append(new switchdef_c);
        def->name.Set("BOOM_SWITCH");
        strcpy(def->on_name, on);
        strcpy(def->off_name, off);
    }
}

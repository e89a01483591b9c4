// Headless play input: scripted rows and classic demo lumps.
#include "tests/support/play_input.h"

#include <cstdio>
#include <cstring>

#include "src/engine/e_player.h"
#include "src/play/p_setup.h"
#include "src/play/p_tick.h"
#include "src/engine/w_wad.h"

namespace krag_test
{

// The player keeps only a raw pointer to this script, so the script must outlive every tic in
// which the player's builder can run.
void tic_script_c::Attach(player_s *p)
{
    p->builder = Build;
    p->build_data = this;
}

// Scans every row without stopping, so where rows overlap the later one wins, replacing the whole
// command rather than merging with it. With rows 0..10 and 5..7, tic 6 gets the second row's
// command; tic 11 matches neither and stays empty.
void tic_script_c::Build(const player_s *p, void *data, ticcmd_t *cmd)
{
    const tic_script_c *script = static_cast<const tic_script_c *>(data);
    *cmd = ticcmd_t{};
    for (const tic_row_s &row : script->rows)
        if (row.first <= leveltime && leveltime <= row.last)
            *cmd = row.cmd;
    // Set last, because copying a row overwrites the whole command, player number included.
    cmd->player_num = static_cast<int16_t>(p->pnum);
}

int demo_s::NumPlayers() const
{
    int n = 0;
    for (bool in : ingame)
        n += in;
    return n;
}

std::string demo_s::MapName(bool episodes) const
{
    char name[16];
    if (episodes)
        snprintf(name, sizeof(name), "E%dM%d", episode, map);
    else
        snprintf(name, sizeof(name), "MAP%02d", map);
    return name;
}

// Classic button bits: attack 1, use 2, change weapon 4 with the slot in
// bits 3 to 5; 0x80 marks a special command (pause, save) that carries no
// play input.
static ticcmd_t ConvertCommand(const uint8_t *in)
{
    ticcmd_t cmd = {};
    cmd.forward_speed = static_cast<int8_t>(in[0]);
    cmd.side_speed = static_cast<int8_t>(in[1]);
    // Classic demos turn left with positive values.
    cmd.turn_delta = static_cast<int16_t>(-static_cast<int8_t>(in[2]) * 256);
    const uint8_t buttons = in[3];
    // Movement and turning are already converted and are kept; only the buttons are dropped.
    if (buttons & 0x80)
        return cmd;
    cmd.button_bits = buttons & 3;
    if (buttons & 4)
    {
        // For buttons 0x14, bit 4 is set and bits 3 to 5 hold 2, so the key is 3.
        const int key = ((buttons >> 3) & 7) + 1;
        cmd.button_bits |= BUTTON_WEAPON | (key << BUTTON_WEAPON_SHIFT);
    }
    return cmd;
}

bool ReadDemo(const uint8_t *data, size_t length, demo_s *demo, std::string *error)
{
    *demo = demo_s{};
    if (length < 1)
    {
        *error = "empty";
        return false;
    }
    size_t at = 0;
    const uint8_t first = data[0];
    // A first byte below 104 is taken as the skill of the shorter header, which has no version;
    // values 5 to 103 then fail the skill check below.
    if (first >= 104)
    {
        // version, skill, episode, map, deathmatch, respawn, fast,
        // nomonsters, console player, four in-game flags
        if (length < 13)
        {
            *error = "header cut short";
            return false;
        }
        demo->version = first;
        demo->skill = data[1];
        demo->episode = data[2];
        demo->map = data[3];
        demo->deathmatch = data[4];
        demo->respawn = data[5] != 0;
        demo->fast = data[6] != 0;
        demo->nomonsters = data[7] != 0;
        demo->consoleplayer = data[8];
        for (int i = 0; i < 4; i++)
            demo->ingame[i] = data[9 + i] != 0;
        at = 13;
    }
    else
    {
        if (length < 7)
        {
            *error = "header cut short";
            return false;
        }
        demo->skill = data[0];
        demo->episode = data[1];
        demo->map = data[2];
        for (int i = 0; i < 4; i++)
            demo->ingame[i] = data[3 + i] != 0;
        at = 7;
    }
    // At least one player is required: with none, a tic would take no bytes and the loop below
    // would never advance.
    if (demo->skill > 4 || demo->consoleplayer > 3 || demo->NumPlayers() == 0)
    {
        *error = "bad header";
        return false;
    }

    const int players = demo->NumPlayers();
    while (true)
    {
        if (at >= length)
        {
            *error = "no end marker";
            return false;
        }
        // Tested only at a tic boundary, so 0x80 inside a tic is ordinary data. Bytes after the
        // marker are ignored.
        if (data[at] == 0x80)
            return true;
        // The subtraction cannot wrap, since at < length was checked above. Two players need 8
        // bytes here.
        if (length - at < size_t(4) * players)
        {
            *error = "tic cut short";
            return false;
        }
        std::vector<ticcmd_t> tic;
        for (int n = 0; n < players; n++, at += 4)
            tic.push_back(ConvertCommand(data + at));
        demo->tics.push_back(tic);
    }
}

bool ReadDemoLump(const char *name, demo_s *demo, std::string *error)
{
    const int lump = W_CheckNumForName2(name);
    if (lump < 0)
    {
        *error = std::string("no lump ") + name;
        return false;
    }
    const uint8_t *data = static_cast<const uint8_t *>(W_CacheLumpNum2(lump));
    const bool ok = ReadDemo(data, static_cast<size_t>(W_LumpLength(lump)), demo, error);
    // The commands were converted into the demo's own vectors, so nothing in it points into the
    // lump.
    W_DoneWithLump(data);
    return ok;
}

void demo_input_c::Attach(player_s *p)
{
    p->builder = Build;
    p->build_data = this;
}

// Advances one tic per call whatever leveltime says, so an extra call in a tic would shift all
// later input.
void demo_input_c::Build(const player_s *p, void *data, ticcmd_t *cmd)
{
    demo_input_c *input = static_cast<demo_input_c *>(data);
    *cmd = ticcmd_t{};
    if (!input->Finished())
        *cmd = input->demo.tics[input->next++][input->player];
    cmd->player_num = static_cast<int16_t>(p->pnum);
}

// All commands are built before the world moves, so each builder sees the state the previous tic
// left.
void RunPlayTic()
{
    for (player_s *p : players)
        if (p && p->builder)
            p->builder(p, p->build_data, &p->cmd);
    P_Ticker();
}

}  // namespace krag_test

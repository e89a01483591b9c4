// Sector lights and ambient sounds.
#include "src/play/p_lights.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "qsl/planes.h"
#include "src/engine/m_random.h"
#include "src/play/p_setup.h"
#include "src/play/p_spec.h"
#include "src/play/p_level.h"
#include "src/sound/s_sound.h"

namespace
{

// Owned here; the level's end frees them, and so does the program's.
std::vector<std::unique_ptr<light_s>> active_lights;

// One repeating sound of a sector; countdown holds the calls of P_RunAmbientSFX still to pass
// before the next start.
struct ambient_sfx_s
{
    sector_s *sector;
    sfx_s *sound;
    int countdown;
};

std::vector<ambient_sfx_s> active_ambients;

// Seven calls bring the countdown from 7 to 0 and the eighth starts the sound.
constexpr int AMBIENT_PERIOD = 7;

// The record for a new effect on the sector: its own record first, so
// two effects never fight over one sector, then an idle one, then a new one.
light_s *RecordFor(sector_s *sec)
{
    for (const auto &light : active_lights)
        if (light->sector == sec)
            return light.get();
    // A count of 0 marks a record whose effect has ended; EV_Lights then overwrites its sector and
    // type.
    for (const auto &light : active_lights)
        if (light->count == 0)
            return light.get();
    return P_NewLight();
}

// Dark for the dark time or bright for the bright time.
void SetDarkOrBright(light_s *light, bool dark)
{
    light->sector->props.lightlevel = dark ? light->minlight : light->maxlight;
    light->count = dark ? light->type->darktime : light->type->brighttime;
}

// Takes one step of an effect whose count has just reached 0. A case that sets no new count leaves
// it at 0, which ends the effect and makes the record idle.
void RunLight(light_s *light)
{
    const lightdef_c *def = light->type;
    int &level = light->sector->props.lightlevel;
    switch (def->type)
    {
    case LITE_SET:
        level = light->maxlight;
        break;

    case LITE_FADE:
        // Less than one step remains, so the light lands exactly on its goal and the fade ends:
        // from 100 to 130 by 8 it goes 108, 116, 124, then 130.
        if (std::abs(light->maxlight - light->minlight) < def->step)
        {
            level = light->maxlight;
            break;
        }
        // In a fade minlight is the moving value and maxlight the goal, which may be the lower of
        // the two.
        light->minlight += light->maxlight > light->minlight ? def->step : -def->step;
        level = light->minlight;
        light->count = def->brighttime;
        break;

    case LITE_FLICKER:
    {
        // A drop of 0 to 7 steps. With bounds 96 and 160, step 8 and level 160, a draw of 5 gives
        // 40 and the level 120; the same draw again would reach 80, below 96, so the level becomes
        // 96.
        const int r = (M_Random() & 7) * def->step;
        if (level - r < light->minlight)
        {
            level = light->minlight;
            light->count = def->darktime;
        }
        else
        {
            level = light->maxlight - r;
            light->count = def->brighttime;
        }
        break;
    }

    case LITE_GLOW:
        // Moves one step per run and turns round at a bound, where the level is clamped so that an
        // uneven step can't overshoot.
        if (light->direction == -1)
        {
            level -= def->step;
            if (level > light->minlight)
                light->count = def->darktime;
            else
            {
                level = light->minlight;
                light->direction = +1;
                light->count = def->brighttime;
            }
        }
        else
        {
            level += def->step;
            if (level < light->maxlight)
                light->count = def->brighttime;
            else
            {
                level = light->maxlight;
                light->direction = -1;
                light->count = def->darktime;
            }
        }
        break;

    case LITE_FLASH:
        SetDarkOrBright(light, M_RandomTest(def->chance));
        break;

    case LITE_STROBE:
        // The level itself tells the phase: at maxlight it goes dark, at another value it goes
        // bright.
        SetDarkOrBright(light, level == light->maxlight);
        break;

    default:
        break;
    }
}

}  // namespace

light_s *P_NewLight()
{
    // The vector holds pointers, so a record keeps its address when the vector grows.
    active_lights.push_back(std::make_unique<light_s>());
    return active_lights.back().get();
}

int P_LightCount() { return static_cast<int>(active_lights.size()); }

// The index is not checked; it must be from 0 to P_LightCount() - 1.
light_s *P_LightAt(int index) { return active_lights[index].get(); }

// A sector that already has a record gets it overwritten, and the new effect starts from the level
// the sector has at that moment.
bool EV_Lights(sector_s *sec, const lightdef_c *def)
{
    light_s *light = RecordFor(sec);
    light->type = def;
    light->sector = sec;
    light->direction = -1;
    const int level = sec->props.lightlevel;
    if (def->type == LITE_SET || def->type == LITE_FADE)
    {
        light->minlight = level;
        light->maxlight = def->level;
        light->count = def->brighttime;
    }
    else
    {
        light->minlight = P_FindMinSurroundingLight(sec, level);
        light->maxlight = level;
        // The + 1 keeps a synced count from being 0, which would mean idle: leveltime 100 with
        // sync 35 gives 31.
        light->count = def->sync ? leveltime % def->sync + 1 : def->darktime;
        // With equal bounds the strobe would see maxlight each time and never change, so its dark
        // phase drops to 0.
        if (def->type == LITE_STROBE && light->minlight == light->maxlight)
            light->minlight = 0;
    }
    return true;
}

void EV_LightTurnOn(int tag, int bright)
{
    // A `bright` of 0 asks for a search: the first tagged sector takes its brightest neighbour's
    // level, and later tagged sectors get the same value without a search of their own.
    bool found = bright != 0;
    for (int i = 0; i < numsectors; i++)
    {
        sector_s *sec = &sectors[i];
        if (sec->tag != tag)
            continue;
        if (!found)
        {
            found = true;
            for (int l = 0; l < sec->linecount; l++)
                if (const sector_s *other = P_GetNextSector(sec->lines[l], sec, false))
                    bright = std::max(bright, other->props.lightlevel);
        }
        sec->props.lightlevel = bright;
    }
}

void P_RunLights()
{
    for (const auto &light : active_lights)
    {
        // Idle records stay in the list for reuse, so they are passed over here.
        if (light->count <= 0 || !light->type || light->type->type == LITE_NONE)
            continue;
        if (--light->count == 0)
            RunLight(light.get());
    }
}

// Pointers from P_NewLight and P_LightAt are invalid after this.
void P_DestroyAllLights()
{
    active_lights.clear();
}

void P_AddAmbientSFX(sector_s *sec, sfx_s *sound)
{
    active_ambients.push_back(ambient_sfx_s{sec, sound, AMBIENT_PERIOD});
}

void P_RunAmbientSFX()
{
    for (ambient_sfx_s &amb : active_ambients)
    {
        if (amb.countdown > 0)
        {
            amb.countdown--;
            continue;
        }
        amb.countdown = AMBIENT_PERIOD;
        S_StartFX(amb.sound, SNCAT_LEVEL, &amb.sector->sfx_origin, 0);
    }
}

void P_DestroyAllAmbientSFX()
{
    // Stopped before the list is cleared, as the origins are found through it; the sectors must
    // still exist.
    for (ambient_sfx_s &amb : active_ambients)
        S_StopFX(&amb.sector->sfx_origin);
    active_ambients.clear();
}

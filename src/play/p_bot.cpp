// Bots: the bot state, the builder that fills a bot's tic command, and its
// steps (confidence, weapon choice, the enemy and item searches, chasing
// and roaming). Every random number comes from the miscellaneous sequence,
// so bots never move the play sequence; every target goes through a sight
// check or a traced ray; the body is steered only through the command.
#include "src/play/p_bot.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "qsl/attacks.h"
#include "qsl/things.h"
#include "qsl/weapons.h"
#include "src/engine/e_player.h"
#include "src/engine/g_game.h"
#include "src/system/i_system.h"
#include "src/engine/m_random.h"
#include "src/play/p_geometry.h"
#include "src/play/p_mobj.h"
#include "src/play/p_player.h"
#include "src/play/p_sight.h"
#include "src/play/p_traverse.h"
#include "src/render/r_point.h"

int bot_skill = 1;

namespace
{

const int move_speeds[3] = {36, 45, 50};
// Out of 256.
const int attack_chances[3] = {32, 64, 160};
// Out of 256; 256 is always.
const int strafe_chances[3] = {128, 192, 256};

// A ray of the item search is this long, fanned in steps of 11.25 degrees.
constexpr float LOOK_DISTANCE = 1024.0f;
constexpr angle_t LOOK_STEP = ANG45 / 4;
constexpr int LOOK_RAYS_EACH_SIDE = 6;
// The most a ray climbs or drops at a line and still goes on.
constexpr float LOOK_STEP_HEIGHT = 24.0f;

// The state of the ray being traced.
bot_s *looking_bot;
mobj_s *lkbot_target;
int lkbot_score;

// Out-of-range values (a console assignment) fall back to the nearest
// table row.
int Skill()
{
    return bot_skill < 0 ? 0 : bot_skill > 2 ? 2 : bot_skill;
}

angle_t AngleTo(const mobj_s *from, const mobj_s *to)
{
    return R_PointToAngle(from->x, from->y, to->x, to->y);
}

// A signed angle difference in the command's units of 1/65536 of a turn.
int16_t TurnUnits(angle_t from, angle_t to)
{
    return static_cast<int16_t>(static_cast<int32_t>(from - to) / 65536);
}

// The weapon the bot is busy with: the one asked for, else the one in hand.
const weapondef_c *CurrentWeapon(const player_s *p)
{
    const int slot = p->pending_wp >= 0 ? p->pending_wp : p->ready_wp;
    return slot >= 0 ? p->weapons[slot].info : nullptr;
}

bool UsesAmmo(const weapondef_c *w)
{
    return w && w->ammo[0] != AM_DontCare;
}

bool OwnsWeapon(const player_s *p, const weapondef_c *w)
{
    for (const playerweapon_t &slot : p->weapons)
        if (slot.owned && slot.info == w)
            return true;
    return false;
}

// What one weapon is worth before its ammunition cost and the random term.
float WeaponPower(const player_s *p, const atkdef_c *atk)
{
    const float base = atk->damage.val * 64;
    const mobjtype_c *missile = atk->implicit_thing;
    switch (atk->attackstyle)
    {
    case ATK_PROJECTILE:
        if (!missile)
            return base;
        return (base + 256 * missile->explode_damage.val) * missile->speed * 0.05f;
    case ATK_SMARTPROJECTILE:
        if (!missile)
            return 2 * base;
        return (2 * base + 256 * missile->explode_damage.val) * missile->speed * 0.05f;
    case ATK_SPAWNER:
        return base * 2;
    case ATK_TRIPLESPAWNER:
        return base * 6;
    case ATK_SHOT:
        return base * atk->count;
    case ATK_CLOSECOMBAT:
        return base * (p->powers[PW_Berserk] != 0 ? 0.1f : 0.05f);
    default:
        return base;
    }
}

// Is the weapon fit to be chosen: an attack, a key the command can ask
// for, and ammunition for a shot (a weapon without an ammunition type
// always has it).
bool WeaponUsable(const player_s *p, const weapondef_c *w)
{
    if (!w->attack[0] || w->bind_key < 0 || w->bind_key > 9)
        return false;
    if (w->ammo[0] == AM_DontCare)
        return true;
    if (w->ammo[0] < 0 || w->ammo[0] >= NUMAMMO)
        return false;
    return p->ammo[w->ammo[0]].num >= w->ammopershot[0];
}

void SetPatience(bot_s *bot, int mask, int scale, int base)
{
    bot->patience = (M_Random() & mask) * scale + base;
}

void Move(bot_s *bot)
{
    bot->cmd_speed = move_speeds[Skill()];
    bot->cmd_direction = bot->angle + bot->strafedir;
}

// A new leg of movement in a new direction.
void NewLeg(bot_s *bot, bool moved)
{
    BOT_NewChaseDir(bot, moved);
    bot->move_count = (M_Random() & 31) + 10;
    bot->strafedir = 0;
    Move(bot);
}

void ChaseItem(bot_s *bot, mobj_s *item, bool moved)
{
    mobj_s *mo = bot->pl->mo;
    if (BOT_EvaluateItem(bot, item) <= 0)
    {
        mo->SetTarget(nullptr);
        Move(bot);
        return;
    }
    if (!moved)
    {
        // Blocked on the way: head for it again, now and then sideways or
        // off in any direction to get round what is in the way.
        bot->angle = AngleTo(mo, item);
        bot->strafedir = 0;
        bot->move_count = (M_Random() & 31) + 10;
        const int r = M_Random();
        if (r < 10)
            bot->angle = static_cast<angle_t>(M_Random()) << 24;
        else if (r < 60)
            bot->strafedir = ANG90;
        else if (r < 110)
            bot->strafedir = static_cast<angle_t>(0) - ANG90;
    }
    else if (bot->move_count < 0)
    {
        if (P_CheckSight(mo, item))
            bot->face_mo = item;
        bot->angle = AngleTo(mo, item);
        bot->strafedir = 0;
        bot->move_count = (M_Random() & 31) + 10;
    }
    Move(bot);
}

void ChaseEnemy(bot_s *bot, mobj_s *enemy, bool sight, bool moved)
{
    mobj_s *mo = bot->pl->mo;
    if (sight)
    {
        bot->angle = AngleTo(mo, enemy);
        bot->face_mo = enemy;
        if (M_Random() < attack_chances[Skill()])
            bot->attack = true;
        if (bot->move_count < 0)
        {
            bot->strafedir = 0;
            bot->move_count = (M_Random() & 63) + 20;
            if (UsesAmmo(CurrentWeapon(bot->pl)) && M_Random() < strafe_chances[Skill()])
                bot->strafedir = static_cast<angle_t>((M_Random() % 5) - 2) * ANG45;
        }
    }
    if (bot->move_count >= 0 && moved)
        Move(bot);
    else
        NewLeg(bot, moved);
}

void Think(bot_s *bot)
{
    player_s *p = bot->pl;
    mobj_s *mo = p->mo;

    // A target taken away since the last tic (picked up, or gone) is no
    // target any more.
    if (mo->target && mo->target->isRemoved())
        mo->SetTarget(nullptr);

    bot->confidence = BOT_Confidence(bot);

    const float dx = bot->last_x - mo->x;
    const float dy = bot->last_y - mo->y;
    const bool moved = dx * dx + dy * dy > 0.2f;
    bot->last_x = mo->x;
    bot->last_y = mo->y;

    bool sight = mo->target && P_CheckSight(mo, mo->target);

    if (bot->confidence <= 0 && --bot->weapon_count < 0)
        BOT_EvaluateWeapons(bot);

    bot->move_count--;
    bot->patience--;

    if (!sight && bot->patience < 0)
    {
        if (bot->confidence < 0)
            BOT_LookForItems(bot);
        else if (BOT_LookForEnemies(bot))
            sight = true;
        else if (!mo->target)
            BOT_LookForItems(bot);
    }

    mobj_s *target = mo->target;
    if (!target)
    {
        if (moved && bot->move_count >= 0)
            Move(bot);
        else
            NewLeg(bot, moved);
        return;
    }

    I_Logf("BOT %d: Chase %s dist %1.1f angle %1.0f | %s\n", p->pnum, target->info->name.c_str(),
           P_ApproxDistance(target->x - mo->x, target->y - mo->y),
           bot->angle * (360.0 / 4294967296.0), moved ? "move_ok" : "NO_MOVE");

    if (target->flags & MF_SPECIAL)
        ChaseItem(bot, target, moved);
    else if (target->flags & MF_SHOOTABLE)
        ChaseEnemy(bot, target, sight, moved);
    else
    {
        mo->SetTarget(nullptr);
        Move(bot);
    }
}

}  // namespace

void P_BotCreate(player_s *p, bool recreate)
{
    bot_s *bot = p->builder == P_BotPlayerBuilder ? static_cast<bot_s *>(p->build_data) : nullptr;
    if (!bot)
        bot = new bot_s{};
    bot->pl = p;
    p->builder = P_BotPlayerBuilder;
    p->build_data = bot;
    p->playerflags |= PFLAG_BOT;
    if (!recreate)
        snprintf(p->playername, sizeof(p->playername), "Bot%d", p->pnum + 1);
}

void P_BotDestroy(player_s *p)
{
    if (p->builder != P_BotPlayerBuilder)
        return;
    delete static_cast<bot_s *>(p->build_data);
    p->build_data = nullptr;
    p->builder = nullptr;
}

void BOT_BeginLevel()
{
}

void BOT_EndLevel()
{
}

int BOT_Confidence(const bot_s *bot)
{
    const player_s *p = bot->pl;
    const mobj_s *mo = p->mo;
    if (p->powers[PW_Invulnerable] != 0)
        return 1;
    if (mo->health < mo->info->spawnhealth * 0.33333334f)
        return -1;
    if (mo->health > mo->info->spawnhealth * 0.75f && p->ready_wp >= 0 &&
        UsesAmmo(CurrentWeapon(p)))
    {
        const int type = p->weapons[p->ready_wp].info->ammo[0];
        if (type >= 0 && type < NUMAMMO && p->ammo[type].num > p->ammo[type].max / 2)
            return 1;
    }
    return 0;
}

void BOT_EvaluateWeapons(bot_s *bot)
{
    const player_s *p = bot->pl;
    int best = -1;
    int best_score = INT_MIN;
    for (int slot = 0; slot < MAXWEAPONS; slot++)
    {
        const playerweapon_t &pw = p->weapons[slot];
        if (!pw.owned)
            continue;
        const weapondef_c *w = pw.info;
        SYS_ASSERT(w);
        if (!WeaponUsable(p, w))
            continue;
        int score = static_cast<int>(WeaponPower(p, w->attack[0]));
        score -= w->ammopershot[0] * 8;
        if (slot == p->ready_wp || slot == p->pending_wp)
            score += 1024;
        score += (M_Random() - 128) * 16;
        if (score > best_score)
        {
            best = slot;
            best_score = score;
        }
    }
    if (best >= 0 && best != p->ready_wp && best != p->pending_wp)
        bot->new_weapon = best;
    bot->weapon_count = (M_Random() & 31) * 4 + 30;
}

int BOT_EvaluateItem(const bot_s *bot, const mobj_s *item)
{
    const player_s *p = bot->pl;
    int score = 0;
    for (const benefit_s *b = item->info->pickup_benefits; b; b = b->next)
    {
        switch (b->type)
        {
        case BENEFIT_AMMO:
            if (b->sub.type >= 0 && b->sub.type < NUMAMMO &&
                p->ammo[b->sub.type].num < p->ammo[b->sub.type].max)
                score += 10;
            break;
        case BENEFIT_WEAPON:
            if (!OwnsWeapon(p, b->sub.weap))
                score += 50;
            else if (numplayers > 1 && deathmatch != 2 && !(item->flags & MF_DROPPED))
                // In co-op a weapon on the map stays for the others.
                score = -999;
            break;
        case BENEFIT_HEALTH:
            if (bot->confidence < 0)
                score += static_cast<int>(b->amount) + 40;
            else if (b->limit > p->health)
                score += 20;
            break;
        case BENEFIT_ARMOUR:
            score += static_cast<int>(b->amount / 10) + 5;
            break;
        case BENEFIT_POWERUP:
            switch (b->sub.type)
            {
            case PW_Invulnerable:
                score = 18;
                break;
            case PW_Berserk:
                score = 12;
                break;
            case PW_PartInvis:
                score = 14;
                break;
            case PW_AcidSuit:
                score = 11;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    return score;
}

bool BOT_LookForEnemies(bot_s *bot)
{
    player_s *p = bot->pl;
    mobj_s *mo = p->mo;
    mobj_s *found = nullptr;
    for (mobj_s *m = mobjlisthead; m; m = m->next)
    {
        if (m == mo || !(m->flags & MF_SHOOTABLE))
            continue;
        const bool same_side = (m->side & mo->side) != 0;
        if (m->extendedflags & EF_MONSTER)
        {
            if ((!same_side || m->target == mo) && P_CheckSight(mo, m))
            {
                found = m;
                break;
            }
        }
        else if (m->player)
        {
            if (!same_side)
            {
                if (P_CheckSight(mo, m))
                {
                    found = m;
                    break;
                }
            }
            else if (!mo->supportobj && m->supportobj != mo &&
                     (P_CheckSight(mo, m) || (m->supportobj && P_CheckSight(mo, m->supportobj))))
            {
                // A friend in view, not already following this bot: the bot
                // keeps with it.
                mo->SetSupportObj(m);
                break;
            }
        }
    }
    if (!found)
    {
        if (mo->target)
            SetPatience(bot, 31, 4, 20);
        return false;
    }
    mo->SetTarget(found);
    I_Logf("BOT %d: Targeting Agent: %s\n", p->pnum, found->info->name.c_str());
    SetPatience(bot, 31, 4, 20);
    return true;
}

bool PTR_BotLook(intercept_s *in, void *)
{
    if (in->line)
    {
        const line_s *ld = in->line;
        if (!ld->side[1] || !ld->backsector)
            return false;
        const sector_s *front = ld->frontsector;
        const sector_s *back = ld->backsector;
        const float top = std::fmin(front->c_h, back->c_h);
        const float bottom = std::fmax(front->f_h, back->f_h);
        return top > bottom && std::fabs(front->f_h - back->f_h) <= LOOK_STEP_HEIGHT;
    }
    mobj_s *mo = in->thing;
    SYS_ASSERT(mo);
    if (!(mo->flags & MF_SPECIAL) || mo->health <= 0)
        return true;
    const int score = BOT_EvaluateItem(looking_bot, mo);
    if (score <= 0)
        return true;
    if (!lkbot_target || score > lkbot_score)
    {
        lkbot_target = mo;
        lkbot_score = score;
    }
    return false;
}

bool BOT_LookForItems(bot_s *bot)
{
    mobj_s *mo = bot->pl->mo;
    mobj_s *best = nullptr;
    int best_score = 0;
    for (int k = -LOOK_RAYS_EACH_SIDE; k <= LOOK_RAYS_EACH_SIDE; k++)
    {
        const angle_t a = bot->angle + static_cast<angle_t>(k) * LOOK_STEP;
        looking_bot = bot;
        lkbot_target = nullptr;
        lkbot_score = 0;
        P_PathTraverse(mo->x, mo->y, mo->x + LOOK_DISTANCE * M_Cos(a),
                       mo->y + LOOK_DISTANCE * M_Sin(a), PT_ADDLINES | PT_ADDTHINGS, PTR_BotLook,
                       nullptr);
        if (lkbot_target && (!best || lkbot_score > best_score))
        {
            best = lkbot_target;
            best_score = lkbot_score;
        }
    }
    looking_bot = nullptr;
    lkbot_target = nullptr;
    if (best)
    {
        mo->SetTarget(best);
        I_Logf("BOT %d: WANT item %s, score %d\n", bot->pl->pnum, best->info->name.c_str(),
               best_score);
    }
    if (mo->target)
        SetPatience(bot, 31, 8, 30);
    return best != nullptr;
}

void BOT_NewChaseDir(bot_s *bot, bool moved)
{
    const mobj_s *mo = bot->pl->mo;
    const int r = M_Random();
    if (mo->target && r % 3 == 0)
        bot->angle = AngleTo(mo, mo->target);
    else if (mo->supportobj && r % 3 == 1)
        bot->angle = AngleTo(mo, mo->supportobj);
    else if (moved)
        bot->angle += static_cast<angle_t>((r - M_Random()) * (1 << 21));
    else
        bot->angle = static_cast<angle_t>(r) << 24;
}

void BOT_BuildCommand(const bot_s *bot, ticcmd_t *cmd)
{
    const player_s *p = bot->pl;
    const mobj_s *mo = p->mo;

    if (bot->attack)
        cmd->button_bits |= BUTTON_FIRE;
    if (bot->use)
        cmd->button_bits |= BUTTON_USE;
    if (bot->new_weapon >= 0)
    {
        // Weapons are asked for by their key; the evaluation only chooses
        // weapons that have one.
        const int key = p->weapons[bot->new_weapon].info->bind_key;
        cmd->button_bits |= BUTTON_WEAPON | ((key << BUTTON_WEAPON_SHIFT) & BUTTON_WEAPON_MASK);
    }
    cmd->player_num = static_cast<int16_t>(p->pnum);

    angle_t face = bot->angle;
    float slope = 0;
    if (bot->face_mo)
    {
        const mobj_s *f = bot->face_mo;
        face = AngleTo(mo, f);
        slope = P_ApproxSlope(f->x - mo->x, f->y - mo->y, f->z - mo->z);
    }
    cmd->turn_delta = TurnUnits(mo->angle, face);
    cmd->look_delta = TurnUnits(M_ATan(slope), mo->vertangle);

    if (bot->cmd_speed != 0)
    {
        // The think turns the body onto `face` before it moves, and a
        // positive side move goes to the right of the facing: so the move
        // along cmd_direction is d to the left of the facing.
        const angle_t d = bot->cmd_direction - face;
        cmd->forward_speed = static_cast<int8_t>(M_Cos(d) * bot->cmd_speed);
        cmd->side_speed = static_cast<int8_t>(-M_Sin(d) * bot->cmd_speed);
    }
}

void P_BotPlayerBuilder(const player_s *, void *data, ticcmd_t *cmd)
{
    *cmd = ticcmd_t{};
    if (gamestate != GS_PLAYING)
        return;

    bot_s *bot = static_cast<bot_s *>(data);
    SYS_ASSERT(bot);
    SYS_ASSERT(bot->pl);
    SYS_ASSERT(bot->pl->mo);

    bot->cmd_speed = 0;
    bot->cmd_direction = 0;
    bot->face_mo = nullptr;
    bot->attack = false;
    bot->use = false;
    bot->new_weapon = -1;

    if (--bot->use_count < 0)
    {
        bot->use = true;
        bot->use_count = M_Random() / 2 + 30;
    }

    if (bot->pl->mo->health > 0)
        Think(bot);

    BOT_BuildCommand(bot, cmd);
}

// Frame conversion: spreading group letters over the state graph from each
// group's first state, and writing the groups with redirectors, special
// actions and the attacks the actions use.
#include "deh_krag/frames.h"

#include "deh_krag/sounds.h"
#include "deh_krag/storage.h"
#include "deh_krag/system.h"
#include "deh_krag/text.h"
#include "deh_krag/wad.h"

#include <cctype>
#include <cstring>
#include <string>

namespace Deh_Krag
{
// Turns the part of the state graph that one object uses into written state groups. The calls
// build on each other: ResetAll clears the marks, BeginGroup marks first states, SpreadGroups
// claims their successors in state_dyn, and OutputGroup then walks those chains and writes them.
// For each state, action_info supplies the text, flags and attacks. While writing, act_flags and
// attack_slot gather what the actions imply, and later states depend on them, so the order in
// which groups are written affects the output.
struct actioninfo_t
{
    // A leading "W:" marks a weapon action; OutputState cuts it off and uses it to detect an
    // action placed in the wrong kind of group.
    const char *qsl_text;
    int act_flags;
    // The letter before the colon selects the attack slot (R range, C close, S spare); the
    // attack's name starts at the third character. Null when the action has no attack.
    const char *atk_1;
    // The second attack of a COMBOATTACK row. UpdateAttacks looks at it after finding atk_1 set,
    // so a row must not fill this one alone.
    const char *atk_2;
    // Must begin with a two-character "A_", because ActionForBexName skips two characters without
    // looking at them.
    const char *bex_name;
};

// Indexed directly by action number, so the rows must stay in the order of the action constants
// and a new action needs its row at the matching position.
static const actioninfo_t action_info[NUMACTIONS] = {
    {"NOTHING", 0, nullptr, nullptr, "A_NULL"},
    {"W:LIGHT0", 0, nullptr, nullptr, "A_Light0"},
    {"W:READY", 0, nullptr, nullptr, "A_WeaponReady"},
    {"W:LOWER", 0, nullptr, nullptr, "A_Lower"},
    {"W:RAISE", 0, nullptr, nullptr, "A_Raise"},
    {"W:SHOOT", 0, "C:PLAYER_PUNCH", nullptr, "A_Punch"},
    {"W:REFIRE", 0, nullptr, nullptr, "A_ReFire"},
    {"W:SHOOT", AF_FLASH, "R:PLAYER_PISTOL", nullptr, "A_FirePistol"},
    {"W:LIGHT1", 0, nullptr, nullptr, "A_Light1"},
    {"W:SHOOT", AF_FLASH, "R:PLAYER_SHOTGUN", nullptr, "A_FireShotgun"},
    {"W:LIGHT2", 0, nullptr, nullptr, "A_Light2"},
    {"W:SHOOT", AF_FLASH, "R:PLAYER_SHOTGUN2", nullptr, "A_FireShotgun2"},
    {"W:CHECKRELOAD", 0, nullptr, nullptr, "A_CheckReload"},
    {"W:PLAYSOUND(DBOPN)", 0, nullptr, nullptr, "A_OpenShotgun2"},
    {"W:PLAYSOUND(DBLOAD)", 0, nullptr, nullptr, "A_LoadShotgun2"},
    {"W:PLAYSOUND(DBCLS)", 0, nullptr, nullptr, "A_CloseShotgun2"},
    {"W:SHOOT", AF_FLASH, "R:PLAYER_CHAINGUN", nullptr, "A_FireCGun"},
    {"W:FLASH", AF_FLASH, nullptr, nullptr, "A_GunFlash"},
    {"W:SHOOT", 0, "R:PLAYER_MISSILE", nullptr, "A_FireMissile"},
    {"W:SHOOT", 0, "C:PLAYER_SAW", nullptr, "A_Saw"},
    {"W:SHOOT", AF_FLASH, "R:PLAYER_PLASMA", nullptr, "A_FirePlasma"},
    {"W:PLAYSOUND(BFG)", 0, nullptr, nullptr, "A_BFGsound"},
    {"W:SHOOT", 0, "R:PLAYER_BFG9000", nullptr, "A_FireBFG"},
    {"SPARE_ATTACK", 0, nullptr, nullptr, "A_BFGSpray"},
    {"EXPLOSIONDAMAGE", AF_EXPLODE, nullptr, nullptr, "A_Explode"},
    {"MAKEPAINSOUND", 0, nullptr, nullptr, "A_Pain"},
    {"PLAYER_SCREAM", 0, nullptr, nullptr, "A_PlayerScream"},
    {"MAKEDEAD", AF_FALLER, nullptr, nullptr, "A_Fall"},
    {"MAKEOVERKILLSOUND", 0, nullptr, nullptr, "A_XScream"},
    {"LOOKOUT", AF_LOOK, nullptr, nullptr, "A_Look"},
    {"CHASE", AF_CHASER, nullptr, nullptr, "A_Chase"},
    {"FACETARGET", 0, nullptr, nullptr, "A_FaceTarget"},
    {"RANGE_ATTACK", 0, "R:FORMER_HUMAN_PISTOL", nullptr, "A_PosAttack"},
    {"MAKEDEATHSOUND", 0, nullptr, nullptr, "A_Scream"},
    {"RANGE_ATTACK", 0, "R:FORMER_HUMAN_SHOTGUN", nullptr, "A_SPosAttack"},
    {"RESCHASE", AF_CHASER | AF_RAISER, nullptr, nullptr, "A_VileChase"},
    {"PLAYSOUND(VILATK)", 0, nullptr, nullptr, "A_VileStart"},
    {"RANGE_ATTACK", 0, "R:ARCHVILE_FIRE", nullptr, "A_VileTarget"},
    {"EFFECTTRACKER", 0, nullptr, nullptr, "A_VileAttack"},
    {"TRACKERSTART", 0, nullptr, nullptr, "A_StartFire"},
    {"TRACKERFOLLOW", 0, nullptr, nullptr, "A_Fire"},
    {"TRACKERACTIVE", 0, nullptr, nullptr, "A_FireCrackle"},
    {"RANDOM_TRACER", 0, nullptr, nullptr, "A_Tracer"},
    {"PLAYSOUND(SKESWG)", AF_FACE, nullptr, nullptr, "A_SkelWhoosh"},
    {"CLOSE_ATTACK", AF_FACE, "C:REVENANT_CLOSECOMBAT", nullptr, "A_SkelFist"},
    {"RANGE_ATTACK", 0, "R:REVENANT_MISSILE", nullptr, "A_SkelMissile"},
    {"PLAYSOUND(MANATK)", AF_FACE, nullptr, nullptr, "A_FatRaise"},
    {"RANGE_ATTACK", AF_SPREAD, "R:MANCUBUS_FIREBALL", nullptr, "A_FatAttack1"},
    {"RANGE_ATTACK", AF_SPREAD, "R:MANCUBUS_FIREBALL", nullptr, "A_FatAttack2"},
    {"RANGE_ATTACK", AF_SPREAD, "R:MANCUBUS_FIREBALL", nullptr, "A_FatAttack3"},
    {"NOTHING", 0, nullptr, nullptr, "A_BossDeath"},
    {"RANGE_ATTACK", 0, "R:FORMER_HUMAN_CHAINGUN", nullptr, "A_CPosAttack"},
    {"REFIRE_CHECK", 0, nullptr, nullptr, "A_CPosRefire"},
    {"COMBOATTACK", 0, "R:IMP_FIREBALL", "C:IMP_CLOSECOMBAT", "A_TroopAttack"},
    {"CLOSE_ATTACK", 0, "C:DEMON_CLOSECOMBAT", nullptr, "A_SargAttack"},
    {"COMBOATTACK", 0, "R:CACO_FIREBALL", "C:CACO_CLOSECOMBAT", "A_HeadAttack"},
    {"COMBOATTACK", 0, "R:BARON_FIREBALL", "C:BARON_CLOSECOMBAT", "A_BruisAttack"},
    {"RANGE_ATTACK", 0, "R:SKULL_ASSAULT", nullptr, "A_SkullAttack"},
    {"WALKSOUND_CHASE", 0, nullptr, nullptr, "A_Metal"},
    {"REFIRE_CHECK", 0, nullptr, nullptr, "A_SpidRefire"},
    {"WALKSOUND_CHASE", 0, nullptr, nullptr, "A_BabyMetal"},
    {"RANGE_ATTACK", 0, "R:ARACHNOTRON_PLASMA", nullptr, "A_BspiAttack"},
    {"PLAYSOUND(HOOF)", 0, nullptr, nullptr, "A_Hoof"},
    {"RANGE_ATTACK", 0, "R:CYBERDEMON_MISSILE", nullptr, "A_CyberAttack"},
    {"RANGE_ATTACK", 0, "R:ELEMENTAL_SPAWNER", nullptr, "A_PainAttack"},
    {"SPARE_ATTACK", AF_MAKEDEAD, "S:ELEMENTAL_DEATHSPAWN", nullptr, "A_PainDie"},
    {"WUNK_DIE", AF_SPECIAL | AF_MAKEDEAD | AF_WUNKDIE, nullptr, nullptr, "A_WunkDie"},
    {"MAKEPAINSOUND", 0, nullptr, nullptr, "A_BrainPain"},
    {"BRAINSCREAM", 0, nullptr, nullptr, "A_BrainScream"},
    {"BRAINDIE", 0, nullptr, nullptr, "A_BrainDie"},
    {"NOTHING", 0, nullptr, nullptr, "A_BrainAwake"},
    {"BRAINSPIT", 0, "R:BRAIN_CUBE", nullptr, "A_BrainSpit"},
    {"MAKEACTIVESOUND", 0, nullptr, nullptr, "A_SpawnSound"},
    {"CUBETRACER", 0, nullptr, nullptr, "A_SpawnFly"},
    {"BRAINMISSILEEXPLODE", 0, nullptr, nullptr, "A_BrainExplode"},
    {"CUBESPAWN", 0, nullptr, nullptr, "A_CubeSpawn"},
    {"EXPLODE", AF_SPECIAL, nullptr, nullptr, "A_Die"},
    {"STOP", 0, nullptr, nullptr, "A_Stop"},
    {"EXPLOSIONDAMAGE", AF_DETONATE, nullptr, nullptr, "A_Detonate"},
    {"NOTHING", AF_UNIMPL, nullptr, nullptr, "A_Mushroom"},
    {"NOTHING", AF_SPECIAL, nullptr, nullptr, "A_Spawn"},
    {"NOTHING", AF_SPECIAL, nullptr, nullptr, "A_Turn"},
    {"NOTHING", AF_SPECIAL, nullptr, nullptr, "A_Face"},
    {"NOTHING", AF_UNIMPL, nullptr, nullptr, "A_Scratch"},
    {"NOTHING", AF_SPECIAL, nullptr, nullptr, "A_PlaySound"},
    {"NOTHING", AF_SPECIAL, nullptr, nullptr, "A_RandomJump"},
    {"NOTHING", AF_SPECIAL, nullptr, nullptr, "A_LineEffect"},
};

namespace Frames
{
// How a state belongs to a group. The zeroed record means that no group has claimed the state,
// which is why ResetAll can clear the table with memset.
struct state_dyn_t
{
    char group;
    // Position within the group, counted from 1; RedirectorName turns it into the ":n" suffix.
    int gr_idx;
    // The state written after this one, 0 at the chain's end. It can differ from the state's real
    // nextstate, and OutputGroup then writes a redirector.
    int gr_next;
};

static state_dyn_t state_dyn[NUMSTATES_BEX];

// Union of the flags of the states written since ResetAll; actions that OutputState rejects as a
// mismatch add nothing.
int act_flags;
// Attack names without their prefix, indexed by RANGE, COMBAT and SPARE. The first attack to need
// a slot gets it, and the pointers refer to the literals of action_info.
const char *attack_slot[3];

void Startup()
{
    memset(state_modified, 0, sizeof(state_modified));
    ResetAll();
}

// Has to run between two objects: marks left from the previous one would make SpreadGroups treat
// its states as taken, and occupied slots would force needless specialised attacks.
void ResetAll()
{
    memset(state_dyn, 0, sizeof(state_dyn));
    act_flags = 0;
    attack_slot[0] = attack_slot[1] = attack_slot[2] = nullptr;
}

// The comparison ignores case and covers the name after "A_", so "light0" finds row 1 while
// "A_Light0" finds nothing and gives -1.
int ActionForBexName(const char *name)
{
    for (int i = 0; i < NUMACTIONS; i++)
        if (StrCaseCmp(action_info[i].bex_name + 2, name) == 0)
            return i;
    return -1;
}

// State 0 is refused because 0 serves as "no state" here: as a nextstate it means removal, and as
// a gr_next it ends the chain.
static bool ValidState(int st)
{
    return st > 0 && st < NUMSTATES_BEX;
}

// An action number outside the table counts as A_NULL, so the callers can index action_info with
// the result.
static int SafeAction(int st)
{
    int act = states[st].action;
    return (act >= 0 && act < NUMACTIONS) ? act : A_NULL;
}

// Returns 1 when a group was started and 0 when the object has no such state. A state that already
// has a letter is overwritten, so of two groups with the same first state the later call keeps it.
int BeginGroup(int first, char letter)
{
    if (!ValidState(first))
        return 0;
    state_dyn[first].group = letter;
    state_dyn[first].gr_idx = 1;
    state_dyn[first].gr_next = 0;
    return 1;
}

// Appends a jump target and the states after it to the group of the jumping state, so that the
// target gets a name to jump to. The target must be unclaimed, which SpreadGroups checks first.
static void InstallRandomJump(int source, int first)
{
    char letter = state_dyn[source].group;

    // The member with the highest index is the chain's end. If group D holds indexes 1 to 5, the
    // target is linked behind the fifth state and becomes DEATH:6.
    int tail = source;
    for (int i = 1; i < NUMSTATES_BEX; i++)
        if (state_dyn[i].group == letter && state_dyn[i].gr_idx > state_dyn[tail].gr_idx)
            tail = i;

    // This link sets the writing order alone; the tail's nextstate stays as it is, and OutputGroup
    // writes a redirector where the two differ.
    state_dyn[tail].gr_next = first;
    state_dyn[first].group = letter;
    state_dyn[first].gr_idx = state_dyn[tail].gr_idx + 1;
    state_dyn[first].gr_next = 0;

    for (int cur = first;;)
    {
        int next = states[cur].nextstate;
        // A negative duration never runs out, so nothing follows such a state. Stopping at claimed
        // states also ends the walk when the states form a loop.
        if (states[cur].tics < 0 || !ValidState(next) || state_dyn[next].group)
            break;
        state_dyn[cur].gr_next = next;
        state_dyn[next].group = letter;
        state_dyn[next].gr_idx = state_dyn[cur].gr_idx + 1;
        state_dyn[next].gr_next = 0;
        cur = next;
    }
}

// Claims states in two stages, each repeated until a whole pass changes nothing. Every change
// claims a free state, so both stages come to an end.
void SpreadGroups()
{
    for (bool changed = true; changed;)
    {
        changed = false;
        // One pass follows links to higher numbers at once, but links to lower ones need another:
        // for 10 to 11 to 5, state 5 is claimed in the first pass and its own successor in the
        // second.
        for (int i = 1; i < NUMSTATES_BEX; i++)
        {
            int next = states[i].nextstate;
            if (!state_dyn[i].group || states[i].tics < 0 || !ValidState(next) ||
                state_dyn[next].group)
                continue;

            state_dyn[next].group = state_dyn[i].group;
            state_dyn[next].gr_idx = state_dyn[i].gr_idx + 1;
            state_dyn[i].gr_next = next;
            changed = true;
        }
    }

    // Jump targets come after the plain successors, so a target reachable by nextstate keeps its
    // natural place. The repetition is needed because an installed chain may contain further
    // jumps.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int i = 1; i < NUMSTATES_BEX; i++)
        {
            if (!state_dyn[i].group || SafeAction(i) != A_RandomJump)
                continue;
            int target = states[i].misc1;
            if (!ValidState(target) || state_dyn[target].group)
                continue;
            InstallRandomJump(i, target);
            changed = true;
        }
    }
}

// Upper-case letters are groups of things and lower-case ones groups of weapons, so 'D' is DEATH
// but 'd' is DOWN. An unknown letter ends in InternalError, which must not return.
static const char *GroupToName(char letter)
{
    static const struct
    {
        char letter;
        const char *name;
    } names[] = {
        {'S', "IDLE"}, {'E', "CHASE"}, {'L', "MELEE"}, {'M', "MISSILE"}, {'P', "PAIN"},
        {'D', "DEATH"}, {'X', "OVERKILL"}, {'R', "RESPAWN"}, {'H', "RESURRECT"},
        {'u', "UP"}, {'d', "DOWN"}, {'r', "READY"}, {'a', "ATTACK"}, {'f', "FLASH"},
    };
    for (const auto &n : names)
        if (n.letter == letter)
            return n.name;
    InternalError("GroupToName: BAD GROUP '%c'\n", letter);
}

// Gives the label by which other states refer to this one: index 1 of group D is "DEATH", index 3
// is "DEATH:3". The state must have been claimed.
static std::string RedirectorName(int state, bool spawn_remove)
{
    const state_dyn_t &dyn = state_dyn[state];
    DEH_ASSERT(dyn.group);

    const char *name = GroupToName(dyn.group);
    // Has to make the same choice as the heading in OutputGroup, or the label would name a group
    // that was not written.
    if (dyn.group == 'S')
        name = spawn_remove ? "SPAWN" : "IDLE";

    std::string result = name;
    if (dyn.gr_idx > 1)
        result += ":" + std::to_string(dyn.gr_idx);
    return result;
}

static const char *SlotWord(int slot)
{
    // The order follows the values of RANGE, COMBAT and SPARE.
    static const char *words[3] = {"RANGE_ATTACK", "CLOSE_ATTACK", "SPARE_ATTACK"};
    return words[slot];
}

static int SlotOf(const char *attack)
{
    if (attack[0] == 'R')
        return RANGE;
    if (attack[0] == 'C')
        return COMBAT;
    return SPARE;
}

// A slot already holding the same attack is accepted too, so several states can share one attack
// without being specialised.
static bool SlotTakes(int slot, const char *name)
{
    return !attack_slot[slot] || StrCaseCmp(attack_slot[slot], name) == 0;
}

// Writes the comment of a specialised action; false for BRAINSPIT, which
// keeps its text.
static bool Specialise(const std::string &text)
{
    // Written before OutputState prints the state, so the comment stands on its own line above it.
    WAD::Printf("    // Specialising %s\n", text.c_str());
    if (text == "BRAINSPIT")
    {
        PrintWarn("Multiple range attacks used with A_BrainSpit.\n");
        return false;
    }
    return true;
}

// Gives the action's attacks a slot, or names the attack in the text when the slot is taken. If
// A_PosAttack has filled RANGE with FORMER_HUMAN_PISTOL, a later A_SPosAttack becomes
// RANGE_ATTACK(FORMER_HUMAN_SHOTGUN), while the slot keeps the first attack.
static void UpdateAttacks(char letter, std::string &text, int action)
{
    const actioninfo_t &info = action_info[action];
    if (!info.atk_1)
        return;

    // Weapon attacks go to the RANGE slot whatever their prefix, so PLAYER_PUNCH lands there as
    // well.
    bool weapon = islower((unsigned char)letter);
    const char *name1 = info.atk_1 + 2;
    int slot1 = weapon ? RANGE : SlotOf(info.atk_1);

    if (!info.atk_2 || weapon)
    {
        if (SlotTakes(slot1, name1))
        {
            attack_slot[slot1] = name1;
            return;
        }
        if (Specialise(text))
            text = text + "(" + name1 + ")";
        return;
    }

    const char *name2 = info.atk_2 + 2;
    int slot2 = SlotOf(info.atk_2);

    // Both slots are tested before either is filled, so a conflict in one does not leave the other
    // occupied by half a combination.
    if (SlotTakes(slot1, name1) && SlotTakes(slot2, name2))
    {
        attack_slot[slot1] = name1;
        attack_slot[slot2] = name2;
        return;
    }

    if (!Specialise(text))
        return;

    if (letter != 'L' && letter != 'M')
        PrintWarn("Not enough attack slots for COMBOATTACK.\n");

    // One state can name a single attack, so the group decides. With the Imp's pair, group L gives
    // CLOSE_ATTACK(IMP_CLOSECOMBAT) and group M reaches the last branch,
    // RANGE_ATTACK(IMP_FIREBALL).
    if (slot2 == COMBAT && letter == 'L')
        text = std::string("CLOSE_ATTACK(") + name2 + ")";
    else if (slot2 == RANGE && letter == 'M')
        text = std::string("RANGE_ATTACK(") + name2 + ")";
    else
        text = std::string(SlotWord(slot1)) + "(" + name1 + ")";
}

// Builds the text of the AF_SPECIAL actions, which depends on the state's misc fields or on
// target_version. A new row with that flag needs a case here, or it ends in InternalError;
// unusable arguments mostly give NOTHING.
static std::string SpecialAction(int action, int state, bool spawn_remove)
{
    const state_t &st = states[state];
    char buf[256];

    switch (action)
    {
    case A_WunkDie:
        return target_version > 128 ? "WUNK_DIE" : "NOTHING";

    case A_Die:
        if (target_version <= 128)
        {
            PrintWarn("Action A_DIE only supported in KRAG 1.29 and higher.\n");
            return "EXPLODE";
        }
        return "DIE";

    case A_Spawn:
    {
        if (target_version <= 130)
        {
            PrintWarn("Action A_SPAWN only supported in KRAG 1.31 and higher.\n");
            return "NOTHING";
        }
        // misc1 counts things from 1 while mobjinfo counts from 0, hence the range test and the
        // subtraction below.
        if (st.misc1 < 1 || st.misc1 > NUMMOBJ_BEX)
        {
            PrintWarn("Action A_SPAWN: illegal type (%d)\n", st.misc1);
            return "NOTHING";
        }
        const mobjinfo_t &info = mobjinfo[st.misc1 - 1];
        if (info.ednum <= 0)
        {
            PrintWarn("Action A_SPAWN unusable type (%d = %s)\n", st.misc1, info.name);
            return "NOTHING";
        }
        snprintf(buf, sizeof(buf), "SPAWN(%s)", info.name);
        return buf;
    }

    case A_Turn:
        snprintf(buf, sizeof(buf), "TURN(%d)", st.misc1 / 11930465);
        return buf;

    case A_Face:
        snprintf(buf, sizeof(buf), "FACE(%d)", st.misc1 / 11930465);
        return buf;

    case A_PlaySound:
        if (st.misc1 < 1 || st.misc1 >= NUMSFX_BEX)
            return "NOTHING";
        snprintf(buf, sizeof(buf), "PLAYSOUND(%s)", Sounds::GetSound(st.misc1));
        return buf;

    case A_RandomJump:
    {
        // RedirectorName asserts that the target is in a group, so an unclaimed target has to be
        // turned away first.
        if (!ValidState(st.misc1) || !state_dyn[st.misc1].group)
            return "NOTHING";
        // Scales a chance out of 256 to whole percent, rounding down: 64 gives 25 and 1 gives 0.
        // Values outside the range are held at 0 and 100.
        int chance = st.misc2 <= 0 ? 0 : st.misc2 >= 256 ? 100 : st.misc2 * 100 / 256;
        snprintf(buf, sizeof(buf), "JUMP(%s,%d%%)",
                 RedirectorName(st.misc1, spawn_remove).c_str(), chance);
        return buf;
    }

    case A_LineEffect:
        if (st.misc1 <= 0)
            return "NOTHING";
        snprintf(buf, sizeof(buf), "ACTIVATE_LINETYPE(%d,%d)", st.misc1, st.misc2);
        return buf;

    default:
        InternalError("Bad special action %d\n", action);
    }
}

// Writes one state, preceded by zero-tic lines where one source action needs several. The last
// line stays open, because OutputGroup adds the redirector and the comma or semicolon.
static void OutputState(char letter, int state, bool spawn_remove)
{
    const state_t &st = states[state];
    int action = SafeAction(state);
    const actioninfo_t &info = action_info[action];

    if (info.act_flags & AF_UNIMPL)
        PrintWarn("Frame %d: action %s is not yet supported.\n", state, info.bex_name);

    std::string text;
    bool weapon_action = false;
    if (info.act_flags & AF_SPECIAL)
        text = SpecialAction(action, state, spawn_remove);
    else
    {
        text = info.qsl_text;
        if (text.compare(0, 2, "W:") == 0)
        {
            text = text.substr(2);
            weapon_action = true;
        }
    }

    bool weapon_group = islower((unsigned char)letter);
    // A_NULL and texts of NOTHING fit both kinds of group, so neither is reported.
    bool mismatch = action != A_NULL && weapon_action != weapon_group && text != "NOTHING";

    if (mismatch)
    {
        if (weapon_action)
            PrintWarn("Frame %d: weapon action %s used in thing.\n", state, info.bex_name);
        else
            PrintWarn("Frame %d: thing action %s used in weapon.\n", state, info.bex_name);
        text = "NOTHING";
    }
    else
        UpdateAttacks(letter, text, action);

    // A rejected action loses its flags too; otherwise it would still write extra lines and leave
    // its mark in act_flags. It also skipped UpdateAttacks, so it takes no slot.
    int flags = mismatch ? 0 : info.act_flags;
    const char *sprite = TextStr::GetSprite(st.sprite);
    // The low five bits select the frame letter and the value 32768 marks brightness: 32771 gives
    // D and BRIGHT.
    char frame = (char)('A' + (st.frame & 31));
    const char *bright = (st.frame >= 32768) ? "BRIGHT" : "NORMAL";

    if (flags & AF_MAKEDEAD)
        WAD::Printf("    %s:%c:0:%s:MAKEDEAD,  // %s\n", sprite, frame, bright,
                    action == A_PainDie ? "A_PainDie" : "A_WunkDie");

    if (flags & AF_FACE)
        WAD::Printf("    %s:%c:0:%s:FACE_TARGET,\n", sprite, frame, bright);

    if (flags & AF_SPREAD)
    {
        // Written for the first spread attack since ResetAll. This relies on act_flags being
        // updated at the end of the function, after the test.
        if (!(act_flags & AF_SPREAD))
            WAD::Printf("    %s:%c:0:%s:RESET_SPREADER,\n", sprite, frame, bright);
        // The attack is written here with zero tics and once more by the common line below, so one
        // source state performs it twice.
        WAD::Printf("    %s:%c:0:%s:%s,  // A_FatAttack\n", sprite, frame, bright, text.c_str());
    }

    int tics = st.tics;
    // The unsigned comparison leaves negative durations alone: 0 to 43 become 44, while -1 stays
    // -1.
    if ((unsigned)tics < 44 && text == "BRAINDIE")
        tics = 44;

    WAD::Printf("    %s:%c:%d:%s:%s", sprite, frame, tics, bright, text.c_str());

    act_flags |= flags;
}

// Writes the heading and then the chain built by SpreadGroups, so the group has to be marked and
// spread beforehand.
void OutputGroup(int first, char letter)
{
    if (!ValidState(first))
        return;

    bool spawn_remove = false;
    const char *name = GroupToName(letter);

    if (letter == 'S')
    {
        // Decides between SPAWN and IDLE by following the real successors. Reaching state 0 means
        // the object vanishes by itself; a state that lasts forever or leaves the chain, as a loop
        // does, means it stays.
        for (int cur = first;;)
        {
            if (state_dyn[cur].group != 'S' || states[cur].tics < 0)
                break;
            int next = states[cur].nextstate;
            if (next == 0)
            {
                spawn_remove = true;
                break;
            }
            if (next != state_dyn[cur].gr_next)
                break;
            cur = next;
        }
        name = spawn_remove ? "SPAWN" : "IDLE";
    }

    WAD::Printf("\n");
    WAD::Printf("STATES(%s) =\n", name);

    for (int cur = first; cur; cur = state_dyn[cur].gr_next)
    {
        OutputState(letter, cur, spawn_remove);

        const state_dyn_t &dyn = state_dyn[cur];
        // A state with a negative duration never moves on, so it gets no redirector.
        if (states[cur].tics >= 0)
        {
            int next = states[cur].nextstate;
            // In these five groups a last state that returns to the first is written without a
            // redirector. Other groups spell it out: a looping group M ends with #MISSILE.
            bool loops = strchr("SEudr", letter) && dyn.gr_next == 0 && next == first;

            if (next == 0)
                WAD::Printf(",#REMOVE");
            else if (next != dyn.gr_next && !loops && ValidState(next) && state_dyn[next].group)
                WAD::Printf(",#%s", RedirectorName(next, spawn_remove).c_str());
        }

        WAD::Printf(dyn.gr_next ? ",\n" : ";\n");
    }
}

// Looks for a flash action in the attack state and up to 29 successors. The limit ends the search
// when the states loop, and a state that lasts forever ends it with false.
bool CheckWeaponFlash(int attack_state)
{
    if (!ValidState(attack_state) || states[attack_state].tics < 0)
        return false;
    if (action_info[SafeAction(attack_state)].act_flags & AF_FLASH)
        return true;

    int cur = attack_state;
    for (int i = 0; i < 29; i++)
    {
        cur = states[cur].nextstate;
        if (!ValidState(cur) || states[cur].tics < 0)
            return false;
        if (action_info[SafeAction(cur)].act_flags & AF_FLASH)
            return true;
    }
    return false;
}
}
}

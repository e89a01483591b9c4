// Radius trigger scripts: the records the reader builds (script definitions,
// their conditions and states, one parameter record per action), the live
// triggers of a level and the tip slots, shared by the run time, the actions
// and the save games.
#ifndef KRAG_RAD_DEFS_H
#define KRAG_RAD_DEFS_H

#include "plib/checksum.h"
#include "plib/math_angle.h"
#include "src/play/p_mobj.h"

struct benefit_s;
struct condition_check_s;
struct sector_s;
class image_c;
class mobjtype_c;
struct sfx_s;

struct rad_trigger_s;

// The mark of a thing a WAIT_UNTIL_DEAD waits for (in its hyperflags).
constexpr int HF_WAIT_UNTIL_DEAD = 0x4000;

// The stand-in z of a spawn or sound: the floor height at (x, y).
constexpr float RAD_ON_FLOOR_Z = -2147483648.0f;

// A wait of this many tics waits for ever; sums of waits stay at it.
constexpr int RAD_MAX_TICS = 2147483647;

// Every state runs one of these with its trigger and its parameter record.
typedef void (*rad_action_t)(rad_trigger_s *trig, void *param);

struct rad_state_s
{
    rad_state_s *next, *prev;
    // Tics to wait before this state runs.
    int tics;
    rad_action_t action;
    // Owned; its type follows the action (see rad_param_kind_e).
    void *param;
    int param_kind;
    char *label;
};

struct rad_ondeath_s
{
    rad_ondeath_s *next;
    char *thing_name;
    // The editor number, used when there is no name.
    int thing_type;
    int threshold;
    // Resolved on first use in a level.
    const mobjtype_c *cached_info;
};

struct rad_onheight_s
{
    rad_onheight_s *next;
    bool is_ceil;
    float z1, z2;
    // -1: the sector under the script's centre.
    int sec_num;
    sector_s *cached_sector;
};

struct rad_script_s;

struct rad_path_node_s
{
    rad_path_node_s *next;
    char *name;
    rad_script_s *cached_script;
};

struct rad_script_s
{
    rad_script_s *next, *prev;

    // Upper case; "ALL" for every map.
    char *map_name;

    int appear;
    int min_players, max_players;

    // Centre and half-extents of the area; a negative half-extent leaves
    // that direction unbounded.
    float x, y, z;
    float half_x, half_y, half_z;

    char *name;
    int tag;

    bool tagged_disabled;
    bool tagged_use;
    bool tagged_independent;
    bool tagged_immediate;

    // -1 one run, 0 endless, n > 0 runs.
    int repeat_count;
    int repeat_delay;

    rad_ondeath_s *ondeath_list;
    rad_onheight_s *onheight_list;
    condition_check_s *condition_list;

    rad_path_node_s *path_list;
    int path_count;
    char *path_event_label;
    int path_event_offset;

    rad_state_s *first_state, *last_state;

    // Saved games find a script by its map, this sum and its place among
    // the map's scripts of equal sum.
    plib::crc32_c checksum;
};

// The kind of parameter record a state owns, so that it can be freed.
enum rad_param_kind_e
{
    RPK_NONE = 0,
    RPK_TIP,
    RPK_TIP_PROPS,
    RPK_SPAWN_THING,
    RPK_PLAY_SOUND,
    RPK_CHANGE_MUSIC,
    RPK_MOVE_SECTOR,
    RPK_LIGHT_SECTOR,
    RPK_EXIT_LEVEL,
    RPK_GOTO_MAP,
    RPK_DAMAGE_PLAYER,
    RPK_HEAL_PLAYER,
    RPK_GIVE_ARMOUR,
    RPK_GIVE_BENEFIT,
    RPK_DAMAGE_MONSTERS,
    RPK_THING_EVENT,
    RPK_SKILL,
    RPK_ENABLE_SCRIPT,
    RPK_ACTIVATE_LINETYPE,
    RPK_BLOCK_LINES,
    RPK_JUMP,
    RPK_JUMP_ON,
    RPK_WAIT_UNTIL_DEAD,
    RPK_CHANGE_TEX,
    RPK_MENU_STYLE,
    RPK_SHOW_MENU
};

struct s_tip_s
{
    char *tip_text;
    char *tip_ldf;
    char *tip_graphic;
    int display_time;
    bool playsound;
    float gfx_scale;
};

// A negative or null field means: unchanged.
struct s_tip_props_s
{
    int slot_num;
    float x_pos, y_pos;
    int left_just;
    const char *colour_name;
    float translucency;
    int fade_tics;
};

struct s_spawn_thing_s
{
    float x, y, z;
    angle_t angle;
    float slope;
    int tag;
    int appear;
    char *thing_name;
    int thing_type;
    bool ambush;
    bool spawn_effect;
};

struct s_play_sound_s
{
    // 1: a boss sound, heard everywhere.
    int kind;
    float x, y, z;
    sfx_s *sfx;
};

struct s_change_music_s
{
    int playnum;
    bool looping;
};

struct s_move_sector_s
{
    int tag;
    int secnum;
    bool is_ceiling;
    bool relative;
    float value;
};

struct s_light_sector_s
{
    int tag;
    int secnum;
    bool relative;
    float value;
};

struct s_exit_level_s
{
    int exittime;
    bool is_secret;
};

struct s_goto_map_s
{
    char *map_name;
    bool skip_all;
    bool is_hub;
    int tag;
};

struct s_damage_player_s
{
    float amount;
};

struct s_heal_player_s
{
    float limit;
    float heal;
};

struct s_give_armour_s
{
    int type;
    float limit;
    float amount;
};

struct s_give_benefit_s
{
    benefit_s *benefits;
    bool lose;
};

struct s_damage_monsters_s
{
    char *thing_name;
    // -1: any type.
    int thing_type;
    int thing_tag;
    float damage;
};

struct s_thing_event_s
{
    char *thing_name;
    int thing_type;
    int thing_tag;
    char *label;
    int offset;
};

struct s_skill_s
{
    int skill;
    bool respawn;
    bool fastmonsters;
};

struct s_enable_script_s
{
    char *script_name;
    int tag;
    bool new_disabled;
};

struct s_activate_linetype_s
{
    int typenum;
    int tag;
};

struct s_block_lines_s
{
    int tag;
};

struct s_jump_s
{
    char *label;
    rad_state_s *cached_state;
    float random_chance;
};

constexpr int RAD_MAX_MENU_ITEMS = 9;

struct s_jump_on_s
{
    char *labels[RAD_MAX_MENU_ITEMS];
};

constexpr int RAD_MAX_WAIT_NAMES = 10;

struct s_wait_until_dead_s
{
    int tag;
    char *mon_names[RAD_MAX_WAIT_NAMES];
};

enum changetex_type_e
{
    CHTEX_RIGHT_UPPER = 0,
    CHTEX_RIGHT_MIDDLE,
    CHTEX_RIGHT_LOWER,
    CHTEX_LEFT_UPPER,
    CHTEX_LEFT_MIDDLE,
    CHTEX_LEFT_LOWER,
    CHTEX_SKY,
    CHTEX_FLOOR,
    CHTEX_CEILING
};

struct s_change_tex_s
{
    int what;
    char texname[9];
    int tag;
    int subtag;
};

struct s_menu_style_s
{
    char *style;
};

struct s_show_menu_s
{
    bool use_ldf;
    char *title;
    char *options[RAD_MAX_MENU_ITEMS];
};

// A live trigger: one per script spawned for the level.
struct rad_trigger_s
{
    rad_trigger_s *next, *prev;
    // The live triggers whose scripts share a tag.
    rad_trigger_s *group_next, *group_prev;

    rad_script_s *info;

    bool disabled;
    bool activated;
    // Bit n: player n passed the tests when the trigger last acted.
    int acti_players;

    int repeats_left;
    int repeat_delay;

    // The next state to run; null when the run has ended.
    rad_state_s *state;
    int wait_tics;

    int tip_slot;
    // Array-new copies, as the save games make them.
    char *menu_style_name;
    // 1..9 the last choice, 0 cancelled.
    int menu_result;

    position_c sound_origin;

    int wud_tag;
    int wud_count;

    char *last_console_text;
};

constexpr int MAXTIPSLOT = 45;

struct drawtip_s
{
    s_tip_props_s props;
    // Tics left to show; -1: the slot is free.
    int delay;
    bool dirty;
    // An array-new copy, as the save games make them.
    char *tip_text;
    const image_c *tip_graphic;
    bool playsound;
    float scale;
    unsigned color;
    int fade_time;
    float fade_target;
};

extern rad_script_s *r_scripts;
extern rad_trigger_s *active_triggers;
extern drawtip_s tip_slots[MAXTIPSLOT];

#endif

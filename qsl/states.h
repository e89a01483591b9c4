// The global state table that drives every animated thing and weapon: the
// text form of a state, labels and their resolution into state indices,
// the ranges an object owns, and the parsers of action arguments.
#ifndef KRAG_QSL_STATES_H
#define KRAG_QSL_STATES_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qsl/fields.h"

struct mobj_s;

enum
{
    STATEF_WEAPON = 1,
    STATEF_MODEL = 2,
    STATEF_NAMED_FRAME = 4
};

struct state_s
{
    int16_t sprite;      // into qsl_sprite_names, or qsl_model_names for models; 0 none
    int16_t frame;       // sprite frame 0-28, or the model's start frame
    int16_t frame_span;  // MD5 animation frames: end frame - start frame
    int16_t md5_anim;    // -1 none
    int16_t bright;      // 0 normal .. 255 full
    int16_t flags;
    int32_t tics;        // -1 lasts for ever
    char *model_frame;   // frame name for "@name" frames
    char *label;         // on the first state of each STATES(LABEL) field only
    void (*action)(mobj_s *mo);
    void *action_arg;    // owned by the state table
    int32_t next_state;  // 0 removes the object
    int32_t jump_state;  // 0 none
};

// Entry 0 is the null state; indices stay valid for the whole run.
extern state_s *states;
extern int num_states;

extern std::vector<std::string> qsl_sprite_names;
extern std::vector<std::string> qsl_model_names;

// Consecutive states of one object; first 0 means none was added yet.
struct state_range_t
{
    int first;
    int last;
};

// A row of an action table; a table ends with a null name.
struct actioncode_t
{
    const char *name;
    void (*action)(mobj_s *mo);
    void (*argument)(const char *arg, state_s *st);
};

// A row of a label table; a table ends with a null label. The place, when
// given, is the object's int that receives the label's first state.
struct state_starter_t
{
    const char *label;
    const char *redirect;  // what the last state of such a field falls through to
    qsl_place_t place;
};

struct act_jump_info_s
{
    float chance = 1.0f;
};

struct act_become_info_s
{
    act_become_info_s() { start.label.Set("IDLE"); }

    mobjtype_c *info = nullptr;  // resolved later from info_ref
    plib::strent_c info_ref;
    label_offset_c start;
};

void QSL_StateInit();
void QSL_StateCleanUp();

void QSL_StateBeginRange(std::vector<state_range_t> &ranges);
// Takes one value of a STATES(LABEL) field; false when the field is none.
bool QSL_MainParseState(void *object, std::vector<state_range_t> &ranges, const char *field,
                        const char *contents, int index, bool is_last, bool is_weapon,
                        const state_starter_t *starters, const actioncode_t *actions);
void QSL_StateReadState(const char *text, const char *label, std::vector<state_range_t> &ranges,
                        int *state_field, int index, const char *redirect,
                        const actioncode_t *actions, bool is_weapon);
// Resolves the pending references of the last range.
void QSL_StateFinishRange(std::vector<state_range_t> &ranges);

int QSL_StateFindLabel(const std::vector<state_range_t> &ranges, const char *label, bool quiet);
bool QSL_StateGroupHasState(const std::vector<state_range_t> &ranges, int state);
// LABEL[:N] within an object's ranges.
int QSL_MainLookupDirector(const std::vector<state_range_t> &ranges, const char *ref);

// Action arguments belong to the state table, which frees them when it is
// made anew; argument parsers of every kind allocate them here.
void *QSL_StateKeepArgument(std::shared_ptr<void> arg);
template <class T, class... A>
T *QSL_StateNewArgument(A &&...args)
{
    return static_cast<T *>(QSL_StateKeepArgument(std::make_shared<T>(std::forward<A>(args)...)));
}

void QSL_StateGetAttack(const char *arg, state_s *st);
void QSL_StateGetMobj(const char *arg, state_s *st);
void QSL_StateGetSound(const char *arg, state_s *st);
void QSL_StateGetInteger(const char *arg, state_s *st);
void QSL_StateGetIntPair(const char *arg, state_s *st);
void QSL_StateGetFloat(const char *arg, state_s *st);
void QSL_StateGetPercent(const char *arg, state_s *st);
void QSL_StateGetJump(const char *arg, state_s *st);
void QSL_StateGetFrame(const char *arg, state_s *st);
void QSL_StateGetBecome(const char *arg, state_s *st);
void QSL_StateGetAngle(const char *arg, state_s *st);
void QSL_StateGetSlope(const char *arg, state_s *st);
void QSL_StateGetRGB(const char *arg, state_s *st);

#endif

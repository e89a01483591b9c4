// The interpreter's working copy of the code: every statement of op_mem
// decoded once into an entry whose operands are already resolved (a frame
// slot or the address of a global) and whose handler is specialised for
// the kind of each operand. Common runs of statements are fused into one
// entry that still counts every statement it covers against the step limit.
#ifndef ONYX_O_FAST_H
#define ONYX_O_FAST_H

#include <stdint.h>

namespace onyx
{
// One entry per statement, at the statement's index (its handle >> 4).
struct fast_op_t
{
    uint16_t handler;
    // Statements the entry covers, all of them run when it runs; a run
    // that falls through continues at the entry this many places on.
    uint16_t steps;
    // Handle of the first statement covered: where the statements are run
    // one at a time when the entry cannot run them itself.
    int32_t first;
    // A jump's entry index, a PARM's slot offset or a CALL's argument count.
    int32_t target;
    int32_t unused;
    // A frame slot for an operand of kind L, a double's address for kind G.
    intptr_t a, b, c, d;
};

// What a CALL needs of a function record.
struct fast_func_t
{
    int first_statement;
    int locals_end;
};

// Handlers with one operand of either kind come in pairs (L, G), with two
// in fours (LL, LG, GL, GG).
enum fast_handler_e
{
    // Runs its statements one at a time through the plain interpreter.
    FH_SLOW,
    // Past the last statement decoded so far.
    FH_END,
    FH_NULL,
    FH_GOTO,
    FH_RET,
    FH_CALL,
    FH_FOR_STEP,
    FH_IF_L,
    FH_IF_G,
    FH_IFNOT_L,
    FH_IFNOT_G,
    FH_INC_L,
    FH_INC_G,
    FH_NOT_L,
    FH_NOT_G,
    FH_PARM_L,
    FH_PARM_G,
    FH_MOVE_LL,
    FH_MOVE_LG,
    FH_MOVE_GL,
    FH_MOVE_GG,
    FH_BINOPS,
};

// Binary float operators, each alone or fused with the statement after it
// that takes its result.
enum fast_binop_e
{
    FB_ADD,
    FB_SUB,
    FB_MUL,
    FB_DIV,
    FB_EQ,
    FB_NE,
    FB_LE,
    FB_GE,
    FB_LT,
    FB_GT,
    FB_COUNT
};

enum fast_form_e
{
    FF_PLAIN,
    FF_IFNOT,
    FF_IF,
    // MOVE_F of the result into a local or a global.
    FF_MOVE_L,
    FF_MOVE_G,
    FF_PARM,
    FF_COUNT
};

constexpr int BinopHandler(int binop, int form, int kinds)
{
    return FH_BINOPS + (binop * FF_COUNT + form) * 4 + kinds;
}

const int FH_COUNT = BinopHandler(FB_COUNT, 0, 0);
}

#endif

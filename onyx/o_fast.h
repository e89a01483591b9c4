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
    // Where the loop jumps to run the entry, set from handler.
    const void *label;
    uint16_t handler;
    // Statements the entry covers, all of them run when it runs; a run
    // that falls through continues at the entry this many places on.
    uint16_t steps;
    // Handle of the first statement covered: where the statements are run
    // one at a time when the entry cannot run them itself.
    int32_t first;
    // A jump's entry index, a PARM's slot offset or a CALL's argument count.
    int32_t target;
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
// in fours (LL, LG, GL, GG). FH_SLOW runs its statements one at a time
// through the plain interpreter; FH_END lies past the last statement
// decoded so far; FH_RETURN is MOVE_F into a global followed by RET.
#define ONYX_FAST_HANDLERS(X)                                                                                          \
    X(SLOW)                                                                                                            \
    X(END) X(NOP) X(GOTO) X(RET) X(CALL) X(FOR_STEP) X(IF_L) X(IF_G) X(IFNOT_L) X(IFNOT_G) X(INC_L) X(INC_G) X(NOT_L)  \
        X(NOT_G) X(PARM_L) X(PARM_G) X(RETURN_L) X(RETURN_G) X(MOVE_LL) X(MOVE_LG) X(MOVE_GL) X(MOVE_GG)

// Binary float operators, each alone or fused with what follows it and
// takes its result: a jump on it, a move of it, an argument made of it, or
// a move into a global and a return.
#define ONYX_FAST_BINOPS(X) X(ADD) X(SUB) X(MUL) X(DIV) X(EQ) X(NE) X(LE) X(GE) X(LT) X(GT)
#define ONYX_FAST_FORMS(X, OP) X(OP, PLAIN) X(OP, IFNOT) X(OP, IF) X(OP, MOVE_L) X(OP, MOVE_G) X(OP, PARM) X(OP, RETURN)

enum fast_handler_e
{
#define ONYX_FAST_ENUM(NAME) FH_##NAME,
    ONYX_FAST_HANDLERS(ONYX_FAST_ENUM)
#undef ONYX_FAST_ENUM
        FH_BINOPS
};

enum fast_binop_e
{
#define ONYX_FAST_ENUM(OP) FB_##OP,
    ONYX_FAST_BINOPS(ONYX_FAST_ENUM)
#undef ONYX_FAST_ENUM
        FB_COUNT
};

enum fast_form_e
{
#define ONYX_FAST_ENUM(OP, FORM) FF_##FORM,
    ONYX_FAST_FORMS(ONYX_FAST_ENUM, )
#undef ONYX_FAST_ENUM
        FF_COUNT
};

constexpr int BinopHandler(int binop, int form, int kinds)
{
    return FH_BINOPS + (binop * FF_COUNT + form) * 4 + kinds;
}

const int FH_COUNT = BinopHandler(FB_COUNT, 0, 0);
}

#endif

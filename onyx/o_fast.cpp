// The interpreter's fast loop over decoded code. The plain interpreter
// (o_exec.cpp) gives every opcode its meaning; this loop runs the common
// float statements, jumps, calls and returns itself and hands everything
// else, every error and the end of the step allowance to the plain one, so
// both always agree on what a program does.
#include "onyx/o_assert.h"
#include "onyx/o_vm.h"

#include <limits.h>

namespace onyx
{
// Statement handles are byte offsets and decoded entries are indexed by statement, so the two
// convert by this size. The alignment masks below need it to be a power of two.
static const int STATEMENT_SIZE = (int)sizeof(statement_t);

// Function comparisons share the float handlers because function values are plain doubles too.
// Opcodes not listed, such as OP_MOD_F and OP_POWER, stay with the plain interpreter.
static bool IsFloatBinop(int op, int &binop)
{
    switch (op)
    {
    case OP_ADD_F:
        binop = FB_ADD;
        return true;
    case OP_SUB_F:
        binop = FB_SUB;
        return true;
    case OP_MUL_F:
        binop = FB_MUL;
        return true;
    case OP_DIV_F:
        binop = FB_DIV;
        return true;
    case OP_EQ_F:
    case OP_EQ_FNC:
        binop = FB_EQ;
        return true;
    case OP_NE_F:
    case OP_NE_FNC:
        binop = FB_NE;
        return true;
    case OP_LE:
        binop = FB_LE;
        return true;
    case OP_GE:
        binop = FB_GE;
        return true;
    case OP_LT:
        binop = FB_LT;
        return true;
    case OP_GT:
        binop = FB_GT;
        return true;
    default:
        return false;
    }
}

// OP_MOVE_S is left out because it may have to make a string permanent, which a fused move does
// not do.
static bool IsMoveF(int op)
{
    return op == OP_MOVE_F || op == OP_MOVE_FNC;
}

// kind 0: a frame slot; kind 1: the address of a global double.
bool real_vm_c::DecodeOperand(int op, intptr_t &out, int &kind)
{
    if (op < 0)
    {
        if (~op >= STACK_SLOTS)
            return false;
        // Complementing turns operand -1 into slot 0 and -5 into slot 4.
        out = ~op;
        kind = 0;
        return true;
    }
    // Misaligned or unknown offsets are refused here, which leaves the statement to the plain
    // interpreter.
    if ((op & 7) != 0 || !global_mem.exists(op))
        return false;
    // The address is stored in the entry for good, so global memory must not move once code that
    // uses it has been decoded.
    out = reinterpret_cast<intptr_t>(global_mem.deref(op));
    kind = 1;
    return true;
}

// For results, and for operands that must be in the frame. A statement that puts its result in a
// global is refused and runs the slow way.
static bool DecodeSlot(int op, intptr_t &out)
{
    if (op >= 0 || ~op >= STACK_SLOTS)
        return false;
    out = ~op;
    return true;
}

static bool DecodeJump(int handle, int count, int32_t &out)
{
    // Turns a byte handle into a statement index, so 3 * STATEMENT_SIZE gives 3. Targets that are
    // negative, misaligned or past the last statement are refused.
    if (handle < 0 || (handle & (STATEMENT_SIZE - 1)) != 0 || handle / STATEMENT_SIZE >= count)
        return false;
    out = handle / STATEMENT_SIZE;
    return true;
}

static bool DecodeParmOffset(int ofs, int32_t &out)
{
    // Checks the offset alone; whether the slot fits above the running frame depends on the stack
    // depth and is tested against parm_room at run time.
    if (ofs < 0 || ofs >= STACK_SLOTS)
        return false;
    out = ofs;
    return true;
}

// The entry for statement index; the entries after it are decoded already.
fast_op_t real_vm_c::DecodeStatement(int index)
{
    const statement_t &st = *Statement(index * STATEMENT_SIZE);
    const statement_t *next = index + 1 < statement_count ? Statement((index + 1) * STATEMENT_SIZE) : nullptr;
    fast_op_t e{};
    // Starting from FH_SLOW lets each failed check below simply return e. Fields filled in before
    // the failure do no harm, since the slow path reads just first and steps.
    e.handler = FH_SLOW;
    e.steps = 1;
    e.first = index * STATEMENT_SIZE;
    int ka, kb, binop;

    switch (st.op)
    {
    case OP_NULL:
        // A jump target only: it runs as part of the entry after it.
        if (next && decoded[index + 1].steps < 1000)
        {
            // The copy covers one statement more. With a NULL at 10 before a two-statement entry
            // at 11, steps becomes 3 and the next entry is 13, the same place 11 would lead to.
            // The limit in the test bounds how long such a chain can grow; past it the NULL
            // becomes an entry of its own.
            e = decoded[index + 1];
            e.first = index * STATEMENT_SIZE;
            e.steps++;
        }
        else
            e.handler = FH_NOP;
        return e;
    case OP_GOTO:
        if (DecodeJump(st.b, statement_count, e.target))
            e.handler = FH_GOTO;
        return e;
    case OP_RET:
        e.handler = FH_RET;
        return e;
    case OP_CALL:
        // The callee must sit in a global; a function value held in a frame slot goes to the plain
        // interpreter. For a call, target carries the argument count instead of a jump.
        if (DecodeOperand(st.a, e.a, ka) && ka == 1)
        {
            e.handler = FH_CALL;
            e.target = st.b;
        }
        return e;
    case OP_IF:
    case OP_IFNOT:
        if (DecodeOperand(st.a, e.a, ka) && DecodeJump(st.b, statement_count, e.target))
            e.handler = (uint16_t)((st.op == OP_IF ? FH_IF_L : FH_IFNOT_L) + ka);
        return e;
    case OP_PARM_F:
        if (DecodeOperand(st.a, e.a, ka) && DecodeParmOffset(st.b, e.target))
            e.handler = (uint16_t)(FH_PARM_L + ka);
        return e;
    case OP_MOVE_S:
        // Only a global other than "result" turns a temporary string into
        // a permanent one; into anything else the value is copied.
        if (st.b > OFS_RESULT)
            return e;
        // fall through
    case OP_MOVE_F:
    case OP_MOVE_FNC:
        if (!DecodeOperand(st.a, e.a, ka) || !DecodeOperand(st.b, e.b, kb))
            return e;
        // The four handlers are ordered LL, LG, GL, GG: a move from a global (ka 1) to a slot (kb
        // 0) adds 2 and lands on GL.
        e.handler = (uint16_t)(FH_MOVE_LL + ka * 2 + kb);
        if (kb == 1 && next && next->op == OP_RET)
        {
            // Storing to a global and returning become one entry of two statements. The RET keeps
            // its own entry, so a jump straight to it still works.
            e.handler = (uint16_t)(FH_RETURN_L + ka);
            e.steps = 2;
        }
        return e;
    case OP_NOT_F:
    case OP_NOT_S:
    case OP_NOT_FNC:
        if (DecodeOperand(st.a, e.a, ka) && DecodeSlot(st.c, e.c))
            e.handler = (uint16_t)(FH_NOT_L + ka);
        return e;
    case OP_INC:
        if (!DecodeOperand(st.a, e.a, ka) || !DecodeSlot(st.c, e.c))
            return e;
        e.handler = (uint16_t)(FH_INC_L + ka);
        // A for loop's step: INC var; GOTO L1 where L1 is LE var, bound and
        // IFNOT on its result.
        if (ka == 0 && st.a == st.c && next && next->op == OP_GOTO)
        {
            int32_t l1;
            if (!DecodeJump(next->b, statement_count, l1) || l1 + 1 >= statement_count)
                return e;
            const statement_t &le = *Statement(l1 * STATEMENT_SIZE);
            const statement_t &test = *Statement((l1 + 1) * STATEMENT_SIZE);
            // Matched on a copy, so a pattern that fails halfway leaves the plain INC entry
            // intact.
            fast_op_t f = e;
            if (le.op == OP_LE && le.a == st.c && DecodeSlot(le.b, f.b) && DecodeSlot(le.c, f.c) &&
                test.op == OP_IFNOT && test.a == le.c && DecodeJump(test.b, statement_count, f.target))
            {
                // Covers INC, GOTO, LE and IFNOT, hence four steps. With the test at statements 10
                // and 11, d is 12, where the loop body begins, and target is where IFNOT leaves
                // the loop.
                f.handler = FH_FOR_STEP;
                f.steps = 4;
                f.d = l1 + 2;
                return f;
            }
        }
        return e;
    default:
        break;
    }

    if (!IsFloatBinop(st.op, binop) || !DecodeOperand(st.a, e.a, ka) || !DecodeOperand(st.b, e.b, kb) ||
        !DecodeSlot(st.c, e.c))
        return e;
    // When the next statement reads this result first, both are fused into one entry. The result
    // is still written to its slot, since later code may read it again.
    int form = FF_PLAIN;
    if (next && next->a == st.c)
    {
        fast_op_t f = e;
        int kd;
        if ((next->op == OP_IFNOT || next->op == OP_IF) && DecodeJump(next->b, statement_count, f.target))
            form = next->op == OP_IFNOT ? FF_IFNOT : FF_IF;
        else if (IsMoveF(next->op) && DecodeOperand(next->b, f.d, kd))
        {
            form = kd == 0 ? FF_MOVE_L : FF_MOVE_G;
            // A move to a global followed by RET takes in the third statement too. A move to a
            // frame slot does not qualify, because FORM_TAIL_RETURN writes through a global
            // address.
            if (kd == 1 && index + 2 < statement_count && Statement((index + 2) * STATEMENT_SIZE)->op == OP_RET)
                form = FF_RETURN;
        }
        else if (next->op == OP_PARM_F && DecodeParmOffset(next->b, f.target))
            form = FF_PARM;
        if (form != FF_PLAIN)
        {
            // Copied over once a form has matched; until then e describes the single operation.
            e = f;
            e.steps = form == FF_RETURN ? 3 : 2;
        }
    }
    e.handler = (uint16_t)BinopHandler(binop, form, ka * 2 + kb);
    return e;
}

// Decodes the statements and function records added since the last call.
// Only ever called between compilations: the code of a finished text never
// changes, so entries once decoded stay right.
void real_vm_c::DecodeNewCode()
{
    // The last entry is the end marker, not a statement, so it is not counted and its place is
    // decoded anew when code has been added.
    int done = decoded.empty() ? 0 : (int)decoded.size() - 1;
    if (done < statement_count)
    {
        decoded.resize(statement_count + 1);
        fast_op_t &end = decoded[statement_count];
        end = fast_op_t{};
        end.handler = FH_END;
        end.steps = 1;
        end.first = statement_count * STATEMENT_SIZE;
        // Runs backwards because an OP_NULL entry copies the entry after it, which must be
        // finished by then.
        for (int i = statement_count - 1; i >= done; i--)
            decoded[i] = DecodeStatement(i);
        // The old end marker's place already had a label and now holds a real statement. With 10
        // statements, labelled was 11; it drops to 10 so RunDecoded labels that entry again.
        if (labelled > done)
            labelled = done;
    }
    for (size_t f = fast_funcs.size(); f < functions.size(); f++)
        fast_funcs.push_back({functions[f].first_statement, functions[f].locals_end});
}


// MOVE_BODY also uses READ_L as a destination, so it has to stay an lvalue. Globals need the
// separate WRITE_G because READ_G goes through a const pointer.
#define READ_L(x) frame[x]
#define READ_G(x) (*reinterpret_cast<const double *>(x))
#define WRITE_G(x) (*reinterpret_cast<double *>(x))

// Every entry ends by jumping straight to the next one's handler.
#define DISPATCH                                                                                                       \
    {                                                                                                                  \
        if (budget < ip->steps)                                                                                        \
            goto slow;                                                                                                 \
        budget -= ip->steps;                                                                                           \
        goto *ip->label;                                                                                               \
    }
// DISPATCH charges the whole entry before its handler runs. If the budget does not cover it,
// nothing is charged and the statements run one at a time, so the limit strikes on the right one.
#define JUMP(to)                                                                                                       \
    {                                                                                                                  \
        ip = (to);                                                                                                     \
        DISPATCH                                                                                                       \
    }
// steps is also the entry's length in statements. There is one decoded entry per statement, so
// adding it skips those that were fused in.
#define NEXT JUMP(ip + ip->steps)
// Leaves the entry to the plain interpreter before it has changed anything.
#define BAIL                                                                                                           \
    {                                                                                                                  \
        budget += ip->steps;                                                                                           \
        goto slow;                                                                                                     \
    }
// A RET the loop cannot make itself: nothing to return to, or a caller it
// does not know.
#define RET_NEEDS_SLOW (exec.call_depth == 0 || exec.call_stack[exec.call_depth - 1].func >= nfuncs)
// Does what OP_RET does in ExecuteStatement and must stay in step with it. Leaving the function
// drops the local budget, which is fine because DoExecute restores the caller's count. Otherwise
// reenter rebuilds ip and the frame values from exec.
#define DO_RET                                                                                                         \
    {                                                                                                                  \
        const call_record_t r = exec.call_stack[--exec.call_depth];                                                    \
        exec.s = r.s;                                                                                                  \
        exec.func = r.func;                                                                                            \
        if (r.func)                                                                                                    \
            exec.stack_depth -= funcs[r.func].locals_end;                                                              \
        if (exec.call_depth == entry_depth)                                                                            \
            return;                                                                                                    \
        goto reenter;                                                                                                  \
    }

// These expressions use the locals a and b of BINOP_BODY. The comparisons are converted to double,
// so scripts see 1 or 0.
#define BINOP_ADD a + b
#define BINOP_SUB a - b
#define BINOP_MUL a *b
#define BINOP_DIV a / b
#define BINOP_EQ (double)(a == b)
#define BINOP_NE (double)(a != b)
#define BINOP_LE (double)(a <= b)
#define BINOP_GE (double)(a >= b)
#define BINOP_LT (double)(a < b)
#define BINOP_GT (double)(a > b)

#define FORM_CHECK_PLAIN
#define FORM_CHECK_IFNOT
#define FORM_CHECK_IF
#define FORM_CHECK_MOVE_L
#define FORM_CHECK_MOVE_G
// Form checks run before the result is written. BAIL makes the plain interpreter repeat the entry
// from its first statement, which is correct only while nothing has changed.
#define FORM_CHECK_PARM                                                                                                \
    if (ip->target >= parm_room)                                                                                       \
        BAIL;
#define FORM_CHECK_RETURN                                                                                              \
    if (RET_NEEDS_SLOW)                                                                                                \
        BAIL;

#define FORM_TAIL_PLAIN NEXT
// Tests t directly instead of reading back the slot just written. NaN counts as true in both jump
// forms, as it does in ExecuteStatement.
#define FORM_TAIL_IFNOT JUMP(t == 0 ? code + ip->target : ip + ip->steps)
#define FORM_TAIL_IF JUMP(t != 0 ? code + ip->target : ip + ip->steps)
#define FORM_TAIL_MOVE_L                                                                                               \
    {                                                                                                                  \
        frame[ip->d] = t;                                                                                              \
        NEXT                                                                                                           \
    }
#define FORM_TAIL_MOVE_G                                                                                               \
    {                                                                                                                  \
        WRITE_G(ip->d) = t;                                                                                            \
        NEXT                                                                                                           \
    }
// Writes above the running function's locals, where the callee's frame will begin.
#define FORM_TAIL_PARM                                                                                                 \
    {                                                                                                                  \
        frame[parm_base + ip->target] = t;                                                                             \
        NEXT                                                                                                           \
    }
#define FORM_TAIL_RETURN                                                                                               \
    {                                                                                                                  \
        WRITE_G(ip->d) = t;                                                                                            \
        DO_RET                                                                                                         \
    }

// This order must match ka * 2 + kb in DecodeStatement: LL is 0, LG 1, GL 2 and GG 3.
#define KINDS_OF(X, OP, FORM) X(OP, FORM, L, L) X(OP, FORM, L, G) X(OP, FORM, G, L) X(OP, FORM, G, G)
#define BINOP_LABEL(OP, FORM, KA, KB) &&h_##OP##_##FORM##_##KA##KB,
#define BINOP_LABEL_KINDS(OP, FORM) KINDS_OF(BINOP_LABEL, OP, FORM)
#define BINOP_LABEL_FORMS(OP) ONYX_FAST_FORMS(BINOP_LABEL_KINDS, OP)
#define HANDLER_LABEL(NAME) &&h_##NAME,

// Both operands are read before the write, so the result may go to the slot one of them came from.
// The FB_DIV test compares constants and costs the other operators nothing. A zero divisor bails
// out, so the plain interpreter raises the error.
#define BINOP_BODY(OP, FORM, KA, KB)                                                                                   \
    h_##OP##_##FORM##_##KA##KB : {                                                                                     \
        const double a = READ_##KA(ip->a), b = READ_##KB(ip->b);                                                       \
        FORM_CHECK_##FORM                                                                                              \
        if (FB_##OP == FB_DIV && b == 0)                                                                               \
            BAIL;                                                                                                      \
        const double t = BINOP_##OP;                                                                                   \
        frame[ip->c] = t;                                                                                              \
        FORM_TAIL_##FORM                                                                                               \
    }
#define BINOP_BODY_KINDS(OP, FORM) KINDS_OF(BINOP_BODY, OP, FORM)
#define BINOP_BODY_FORMS(OP) ONYX_FAST_FORMS(BINOP_BODY_KINDS, OP)

// Writes the body twice, once for a frame operand and once for a global one, with the value in a.
#define ONE_OPERAND_BODIES(NAME, BODY)                                                                                 \
    h_##NAME##_L : {                                                                                                   \
        const double a = READ_L(ip->a);                                                                                \
        BODY                                                                                                           \
    }                                                                                                                  \
    h_##NAME##_G : {                                                                                                   \
        const double a = READ_G(ip->a);                                                                                \
        BODY                                                                                                           \
    }

#define MOVE_BODY(KA, KB, DEST)                                                                                        \
    h_MOVE_##KA##KB : DEST(ip->b) = READ_##KA(ip->a);                                                                  \
    NEXT

void real_vm_c::RunDecoded(int entry_depth)
{
    // Label addresses exist inside this function alone, so DecodeNewCode leaves the labels to the
    // loop below. The table is indexed by handler number and must list labels in the order of the
    // handler values; the assertion checks the count, not the order.
    static const void *const labels[] = {ONYX_FAST_HANDLERS(HANDLER_LABEL) ONYX_FAST_BINOPS(BINOP_LABEL_FORMS)};
    static_assert(sizeof(labels) / sizeof(labels[0]) == FH_COUNT, "a label for every handler");

    // code, ip, funcs and frame are local copies for speed. exec.func, stack_depth and call_depth
    // are kept current, but exec.s is not: it has to be set before a native, a return or the plain
    // interpreter can read it.
    const fast_op_t *code, *ip;
    const fast_func_t *funcs;
    int nfuncs, ncode;
    double *frame;
    // The running function's argument area: where its PARMs write, and how
    // many slots are left there before the end of the stack.
    int parm_base, parm_room;
    // The steps are counted in this local and written back before StepStatements, which counts in
    // exec.steps_left.
    int budget = exec.steps_left;

resync:
    if (exec.tracing)
        goto reference;
    // After a native or a statement run one at a time, code compiled in
    // the meantime is the rare case.
    if ((int)decoded.size() != statement_count + 1 || fast_funcs.size() != functions.size())
    {
        // Decoding can move both tables, so the pointers into them are fetched again below.
        DecodeNewCode();
        for (; labelled < (int)decoded.size(); labelled++)
            decoded[labelled].label = labels[decoded[labelled].handler];
    }
    code = decoded.data();
    ncode = (int)decoded.size();
    funcs = fast_funcs.data();
    nfuncs = (int)fast_funcs.size();
reenter:
    // A position that is not the start of a decoded entry is left to the plain interpreter. The
    // end marker counts as an entry here.
    if (exec.s < 0 || (exec.s & (STATEMENT_SIZE - 1)) != 0 || exec.s / STATEMENT_SIZE >= ncode)
        goto reference;
    ip = code + exec.s / STATEMENT_SIZE;
    frame = exec.stack + exec.stack_depth;
    parm_base = exec.func > 0 && exec.func < nfuncs ? funcs[exec.func].locals_end : 0;
    // Gives the same answer as ParmSlot: with three slots left, offset 2 fits and offset 3 bails
    // out.
    parm_room = STACK_SLOTS - exec.stack_depth - parm_base;
    DISPATCH

h_SLOW:
    BAIL
h_END:
    // Execution ran past the last statement. The marker stands for no statement, so its step is
    // given back before the plain interpreter takes over at that position.
    budget += ip->steps;
    exec.s = ip->first;
    goto reference;
h_NOP:
    NEXT
h_GOTO:
    JUMP(code + ip->target)
h_FOR_STEP : {
    // Writes the counter, then reads the bound, then stores the result, in the order of the four
    // statements. With a bound of 3, a counter of 2 becomes 3 and goes to the body at d, while 3
    // becomes 4 and leaves through target.
    const double x = frame[ip->a] + 1;
    frame[ip->a] = x;
    const double t = x <= frame[ip->b];
    frame[ip->c] = t;
    JUMP(code + (t == 0 ? (intptr_t)ip->target : ip->d))
}
h_CALL : {
    const double value = READ_G(ip->a);
    if (!(value > 0 && value < nfuncs))
        BAIL;
    const int callee = (int)value;
    const fast_func_t &f = funcs[callee];
    // Counted from first with steps, so NULLs taken into this entry are skipped as well and
    // execution resumes just after the call.
    const int next = ip->first + ip->steps * STATEMENT_SIZE;
    if (f.first_statement < 0)
    {
        // Set before the native runs, because a stack trace reads exec.s and a nested DoExecute
        // saves it as the place to come back to.
        exec.s = next;
        CallNative(callee, ip->target);
        // The native may have compiled code or turned tracing on, so f, ip and the cached pointers
        // must not be used again before resync.
        goto resync;
    }
    const int depth = exec.stack_depth + parm_base;
    // The same limits as EnterFunction, tested before the push rather than after it, so that a
    // call which fails can still be handed over unchanged for the error. A start that is
    // misaligned or beyond the decoded code also bails out.
    if (exec.call_depth >= MAX_CALL_DEPTH || depth + f.locals_end > STACK_SLOTS - 1 ||
        (f.first_statement & (STATEMENT_SIZE - 1)) != 0 || f.first_statement / STATEMENT_SIZE >= ncode)
        BAIL;
    exec.call_stack[exec.call_depth++] = {next, exec.func};
    exec.func = callee;
    exec.stack_depth = depth;
    exec.s = f.first_statement;
    // The frame values are set here directly, as the checks above make the tests at reenter
    // unnecessary for this target.
    frame = exec.stack + depth;
    parm_base = f.locals_end;
    parm_room = STACK_SLOTS - depth - parm_base;
    JUMP(code + f.first_statement / STATEMENT_SIZE)
}
h_RET:
    // With no call record left, the plain interpreter reports the stack underflow.
    if (RET_NEEDS_SLOW)
        BAIL;
    DO_RET
    ONE_OPERAND_BODIES(RETURN, {
        if (RET_NEEDS_SLOW)
            BAIL;
        WRITE_G(ip->b) = a;
        DO_RET
    })
    ONE_OPERAND_BODIES(IF, JUMP(a != 0 ? code + ip->target : ip + ip->steps))
    ONE_OPERAND_BODIES(IFNOT, JUMP(a == 0 ? code + ip->target : ip + ip->steps))
    ONE_OPERAND_BODIES(INC, {
        frame[ip->c] = a + 1;
        NEXT
    })
    ONE_OPERAND_BODIES(NOT, {
        frame[ip->c] = a == 0;
        NEXT
    })
    ONE_OPERAND_BODIES(PARM, {
        if (ip->target >= parm_room)
            BAIL;
        frame[parm_base + ip->target] = a;
        NEXT
    })
    MOVE_BODY(L, L, READ_L)
    MOVE_BODY(L, G, WRITE_G)
    MOVE_BODY(G, L, READ_L)
    MOVE_BODY(G, G, WRITE_G)
    ONYX_FAST_BINOPS(BINOP_BODY_FORMS)

slow:
    // The entry's statements, one at a time; the plain interpreter raises
    // any error and stops at the step limit on the exact statement.
    exec.s = ip->first;
    exec.steps_left = budget;
    // Runs as many statements as the entry covers, following jumps: for a loop step that is INC,
    // GOTO, LE and IFNOT. True means that this run's own function has returned, possibly through a
    // RET fused into the entry.
    if (StepStatements(ip->steps, entry_depth))
        return;
    // Takes over what the single steps left, then resync finds the new position from exec.s, since
    // ip may point into a table that has moved.
    budget = exec.steps_left;
    goto resync;

reference:
    exec.steps_left = budget;
    // Finishes the run without coming back to the fast loop. The count cannot run out before the
    // step limit does, so this ends with the function's return or with an error.
    StepStatements(INT_MAX, entry_depth);
}
}

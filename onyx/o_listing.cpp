// The listing of compiled functions, one line per statement; the statement
// trace prints the same lines as they run.
#include "onyx/o_vm.h"

#include <stdio.h>

namespace onyx
{
// Indexed by opcode, so the order has to follow the opcode values; a new opcode needs its name at
// the same place.
const char *const opcode_names[NUM_OPCODES] = {
    "NULL", "CALL", "RET", "PARM_F", "PARM_V", "IF", "IFNOT", "GOTO", "ERROR",
    "MOVE_F", "MOVE_V", "MOVE_S", "MOVE_FNC", "NOT_F", "NOT_V", "NOT_S", "NOT_FNC",
    "INC", "DEC", "POWER", "MUL_F", "MUL_V", "MUL_FV", "MUL_VF", "DIV_F", "DIV_V", "MOD_F",
    "ADD_F", "ADD_V", "ADD_S", "ADD_SF", "ADD_SV", "SUB_F", "SUB_V",
    "EQ_F", "EQ_V", "EQ_S", "EQ_FNC", "NE_F", "NE_V", "NE_S", "NE_FNC",
    "LE", "GE", "LT", "GT", "AND", "OR", "BITAND", "BITOR",
};

static std::string OperandText(int op)
{
    // The two special offsets are tested before the sign, or they would print as ordinary slots.
    // Otherwise -3 gives stack[3] and 40 gives glob[40].
    if (op == OFS_RESULT)
        return "result";
    if (op == OFS_DEFAULT)
        return "default";
    char buf[32];
    if (op < 0)
        snprintf(buf, sizeof(buf), "stack[%d]", -op);
    else
        snprintf(buf, sizeof(buf), "glob[%d]", op);
    return buf;
}

void real_vm_c::ASM_DumpStatement(int handle)
{
    const statement_t *st = Statement(handle);
    int op = st->op;
    const char *name = op >= 0 && op < NUM_OPCODES ? opcode_names[op] : "???";
    char head[64];
    snprintf(head, sizeof(head), "  %06x: %-9s ", handle, name);
    std::string line = head;
    // Made for every opcode, even where b is a count or a jump handle. OperandText only formats
    // the number, and those cases below print st->b directly.
    std::string a = OperandText(st->a), b = OperandText(st->b), c = OperandText(st->c);
    char buf[128];
    switch (op)
    {
    case OP_NULL:
    case OP_RET:
    case OP_ERROR:
        break;
    case OP_CALL:
        snprintf(buf, sizeof(buf), "%s (%d)  ", a.c_str(), st->b);
        line += buf;
        break;
    case OP_PARM_F:
    case OP_PARM_V:
        snprintf(buf, sizeof(buf), "%s -> future[%d]", a.c_str(), st->b);
        line += buf;
        break;
    case OP_IF:
    case OP_IFNOT:
        snprintf(buf, sizeof(buf), "%s %08x", a.c_str(), st->b);
        line += buf;
        break;
    case OP_GOTO:
        snprintf(buf, sizeof(buf), "%08x", st->b);
        line += buf;
        break;
    default:
        // These tests rely on the MOVE and NOT opcodes each being consecutive, with the
        // three-operand ones after them. The plus sign merely separates operands, so MUL_F shows
        // it too. An unknown opcode matches none and prints only its head.
        if (op >= OP_MOVE_F && op <= OP_MOVE_FNC)
            line += a + " -> " + b;
        else if (op >= OP_NOT_F && op <= OP_NOT_FNC)
            line += a + " -> " + c;
        else if (op > OP_NOT_FNC && op < NUM_OPCODES)
            line += a + " + " + b + " -> " + c;
        break;
    }
    Print("%s\n", line.c_str());
}

void real_vm_c::ASM_DumpFunction(int fnum)
{
    const function_t &f = functions[fnum];
    Print("Function %s()\n", f.name.c_str());
    if (f.first_statement < 0)
    {
        // A negative first_statement marks a native function, and ~n + 1 equals -n: -3 prints as
        // native #3.
        Print("  native #%d\n\n", ~f.first_statement + 1);
        return;
    }
    // Handles advance by the size of a statement, and last_statement is itself included.
    for (int h = f.first_statement; h <= f.last_statement; h += (int)sizeof(statement_t))
        ASM_DumpStatement(h);
    Print("\n");
}

void real_vm_c::ASM_DumpAll()
{
    // Entry 0 is not listed.
    for (int i = 1; i < (int)functions.size(); i++)
        ASM_DumpFunction(i);
}
}

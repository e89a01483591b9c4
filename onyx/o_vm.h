// The one implementation of vm_c: the compiler's records and state, the
// interpreter's state and the four memory pools of one virtual machine.
#ifndef ONYX_O_VM_H
#define ONYX_O_VM_H

#include "onyx/o_fast.h"
#include "onyx/o_memory.h"
#include "onyx/onyx.h"

#include <map>
#include <memory>
#include <set>
#include <stdint.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace onyx
{
enum etype_t
{
    ev_void = 0,
    ev_string = 1,
    ev_float = 2,
    ev_vector = 3,
    ev_function = 6,
    ev_module = 7,
};

extern const int type_size[8];

const int MAX_PARMS = 16;
const int MAX_TOKEN = 2048;
const int MAX_NAME = 62;

// Reserved globals at the start of global_mem.
const int OFS_VOID = 0;
const int OFS_RESULT = 8;
const int OFS_DEFAULT = 32;
const int RESERVED_GLOBALS = 56;

const int STACK_SLOTS = 2048;
const int MAX_CALL_DEPTH = 95;
const int MAX_STEPS = 1000000;

enum opcode_t
{
    OP_NULL, OP_CALL, OP_RET, OP_PARM_F, OP_PARM_V, OP_IF, OP_IFNOT, OP_GOTO, OP_ERROR,
    OP_MOVE_F, OP_MOVE_V, OP_MOVE_S, OP_MOVE_FNC,
    OP_NOT_F, OP_NOT_V, OP_NOT_S, OP_NOT_FNC,
    OP_INC, OP_DEC, OP_POWER, OP_MUL_F, OP_MUL_V, OP_MUL_FV, OP_MUL_VF,
    OP_DIV_F, OP_DIV_V, OP_MOD_F, OP_ADD_F, OP_ADD_V, OP_ADD_S, OP_ADD_SF, OP_ADD_SV,
    OP_SUB_F, OP_SUB_V, OP_EQ_F, OP_EQ_V, OP_EQ_S, OP_EQ_FNC,
    OP_NE_F, OP_NE_V, OP_NE_S, OP_NE_FNC, OP_LE, OP_GE, OP_LT, OP_GT,
    OP_AND, OP_OR, OP_BITAND, OP_BITOR,
    NUM_OPCODES
};

extern const char *const opcode_names[NUM_OPCODES];

struct statement_t
{
    int16_t op;
    int16_t line;
    int32_t a, b, c;
};
static_assert(sizeof(statement_t) == 16, "statements are 16 bytes");

struct type_s
{
    int type;
    type_s *return_type;
    int parm_num;
    type_s *parm_types[MAX_PARMS];
};

extern type_s type_void, type_string, type_float, type_vector, type_function, type_module;

class scope_c;

enum
{
    DF_CONSTANT = 2,
    DF_TEMPORARY = 4,
    DF_FREE_TEMP = 8,
};

struct def_s
{
    type_s *type;
    std::string name;
    int ofs;
    scope_c *scope;
    int flags;
    def_s *next;
};

class scope_c
{
  public:
    char kind;
    def_s *names = nullptr;
    def_s *def = nullptr;

    def_s *Find(const char *name) const;
    scope_c *Parent() const;
};

struct function_t
{
    std::string name;
    std::string source_file;
    int source_line;
    int return_size;
    int parm_num;
    int16_t parm_ofs[MAX_PARMS];
    int16_t parm_size[MAX_PARMS];
    int parm_total;
    int locals_size;
    int locals_end;
    int first_statement;
    int last_statement;
};

struct reg_native_func_t
{
    std::string name;
    vm_c::native_t func;
};

enum token_kind_e
{
    tt_eof,
    tt_name,
    tt_punct,
    tt_literal,
    tt_error,
};

struct parse_error_x
{
};
struct exec_error_x
{
};
// Thrown when the error count reaches its limit: compiling stops at once.
struct error_limit_x
{
};

class compiling_c
{
  public:
    std::string source_name;
    int line = 1;
    int function_line = 0;
    bool asm_dump = false;
    const char *parse_p = nullptr;
    const char *line_start = nullptr;

    char token[MAX_TOKEN];
    token_kind_e token_kind = tt_eof;
    bool token_first = false;
    bool fresh_line = false;

    type_s *literal_type = nullptr;
    char literal_string[MAX_TOKEN];
    double literal_vec[3];

    char parm_names[MAX_PARMS][64];

    int error_count = 0;
    int nesting = 0;

    scope_c global_scope{'g'};
    std::vector<std::unique_ptr<scope_c>> module_scopes;
    std::vector<std::unique_ptr<scope_c>> function_scopes;
    std::vector<std::unique_ptr<type_s>> all_types;
    // The literals by their type and value, each the first made of them.
    std::unordered_map<std::string, def_s *> literals;
    // The current function's temporaries in the order they were made; the
    // free ones by their slot count, each set in that order; and those
    // taken since the temporaries were last freed. The first free one
    // large enough is found without a look at every temporary, which a
    // statement of a long chain of operations makes by the thousand.
    std::vector<def_s *> temporaries;
    std::map<int, std::set<int>> free_temporaries;
    std::vector<int> taken_temporaries;
    std::vector<std::unique_ptr<def_s>> all_defs;

    def_s def_void{&type_void, "VOID", OFS_VOID, nullptr, 0, nullptr};

    scope_c *scope = &global_scope;
    int current_function = 0;
    type_s *return_type = nullptr;
    int slot_count = 0;
    int last_statement = -1;
    int last_op = -1;
    int calls_emitted = 0;
};

struct call_record_t
{
    int s;
    int func;
};

class execution_c
{
  public:
    int s = 0;
    int func = 0;
    bool tracing = false;
    double stack[STACK_SLOTS];
    int stack_depth = 0;
    call_record_t call_stack[MAX_CALL_DEPTH + 2];
    int call_depth = 0;
    // Statements the running loop may still run before "runaway loop error".
    int steps_left = 0;
};

class real_vm_c : public vm_c
{
  public:
    real_vm_c();
    ~real_vm_c() override;

    void SetPrinter(printer_t printer) override;
    void AddNativeFunction(const char *name, native_t func) override;
    bool CompileFile(char *text, const char *name) override;
    void ShowStats() override;
    void SetAsmDump(bool enable) override;
    void SetTrace(bool enable) override;
    int FindFunction(const char *name) override;
    int FindVariable(const char *name) override;
    int Execute(int func) override;
    double *AccessParam(int index) override;
    const char *AccessParamString(int index) override;
    void ReturnFloat(double f) override;
    void ReturnVector(double *v) override;
    void ReturnString(const char *text, int len) override;

    // For tests of the temporary pool's reuse.
    const bmaster_c &TempStrings() const { return temp_strings; }

    // Listing (o_listing.cpp).
    void ASM_DumpFunction(int fnum);
    void ASM_DumpAll();
    void ASM_DumpStatement(int handle);

  private:
    // Bounds the parser's recursion (parentheses, "!", nested statements
    // and types) on untrusted text.
    struct nest_guard_t
    {
        real_vm_c *vm;
        explicit nest_guard_t(real_vm_c *v);
        ~nest_guard_t() { vm->comp.nesting--; }
    };
    // Puts the current scope back however a definition ends.
    struct scope_guard_t
    {
        compiling_c &comp;
        scope_c *saved;
        explicit scope_guard_t(compiling_c &c) : comp(c), saved(c.scope) {}
        ~scope_guard_t() { comp.scope = saved; }
    };

    void Print(const char *fmt, ...) __attribute__((format(printf, 2, 3)));

    // Tokenizer (o_lex.cpp).
    void LEX_Next();
    void LEX_SkipBlanks();
    void LEX_String();
    void LEX_Vector();
    void LEX_Number();
    double LEX_Component(const char *&p);
    bool LEX_Check(const char *text);
    void LEX_Expect(const char *text);
    std::string LEX_Name();
    [[noreturn]] void CompileError(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    void SkipRestOfLine();
    void CountError();

    // Compiler (o_compile.cpp).
    void GLOB_Definition(bool in_module);
    void GLOB_Function();
    void GLOB_FunctionBody(def_s *def, type_s *ftype, int fnum);
    def_s *VariableHead(std::string &name);
    void GLOB_Variable();
    void GLOB_Constant();
    void GLOB_Module();
    type_s *ParseType();
    type_s *FindType(const type_s &t);
    def_s *DeclareDef(type_s *type, const std::string &name, scope_c *sc);
    def_s *NewDef(type_s *type, const std::string &name, scope_c *sc);
    def_s *NewLocal(type_s *type, const std::string &name, int flags);
    def_s *Lookup(const char *name);
    void CheckName();
    template <typename F> void RecoveryLoop(const char *eof_message, F body);
    int AllocGlobal(int bytes);
    int AllocLocal(int slots);
    def_s *NewTemporary(type_s *type);
    void FreeTemporaries();
    def_s *EXP_Literal();
    def_s *EXP_Expression(int priority);
    def_s *EXP_Term();
    def_s *EXP_Postfix(def_s *e, bool *ended_in_call);
    def_s *EXP_Call(def_s *func);
    def_s *EXP_ShortCircuit(def_s *left, bool is_and);
    void STAT_Statement(bool allow_declaration, bool *was_return);
    void STAT_Block();
    void STAT_LocalVar();
    void STAT_Return();
    void STAT_If();
    void STAT_While();
    void STAT_Repeat();
    void STAT_For();
    void STAT_Assert();
    void STAT_Expression();
    void Terminator();
    int EmitCode(int op, int a, int b, int c);
    void EmitMove(type_s *type, int from, int to);
    void PatchJump(int jump);
    statement_t *Statement(int handle) { return reinterpret_cast<statement_t *>(op_mem.deref(handle)); }
    int AllocOrFail(bmaster_c &pool, int len);
    int InternaliseString(const char *text);
    void StoreGlobalLiteral(def_s *def);

    // Interpreter (o_exec.cpp): one statement at a time, the meaning of
    // every opcode.
    void DoExecute(int func);
    bool StepStatements(int count, int entry_depth);
    bool ExecuteStatement(const statement_t *st, int entry_depth);
    void EnterFunction(int func);
    void CallNative(int fnum, int argc);
    [[noreturn]] void RunError(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    void StackTrace();
    double *Operand(int op)
    {
        if (op < 0)
            return &exec.stack[exec.stack_depth + ~op];
        return reinterpret_cast<double *>(global_mem.deref(op));
    }
    const char *StringText(double value);
    int StringToPermanent(double value);
    double STR_Concat(const char *a, const char *b);
    double NewTempString(const char *text, int len);
    void StoreString(int dest, double value);
    void ParmSlot(int ofs, int count);

    // Decoded code and the loop that runs it (o_fast.cpp).
    void DecodeNewCode();
    fast_op_t DecodeStatement(int index);
    bool DecodeOperand(int op, intptr_t &out, int &kind);
    void RunDecoded(int entry_depth);

    printer_t printer;

    bmaster_c op_mem;
    bmaster_c global_mem;
    bmaster_c string_mem;
    bmaster_c temp_strings;

    // Statements emitted so far: their handles are 0, 16, 32, ... with no
    // gap, since every block of op_mem holds exactly 256 of them.
    int statement_count = 0;
    std::vector<fast_op_t> decoded;
    // Entries below this index have their label set.
    int labelled = 0;
    std::vector<fast_func_t> fast_funcs;

    std::vector<function_t> functions;
    std::vector<reg_native_func_t> native_funcs;

    compiling_c comp;
    execution_c exec;
    bool compiling = false;
};
}

#endif

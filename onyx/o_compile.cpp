// The ONYX compiler: one pass over the text, emitting 16-byte statements
// into op_mem, values into global_mem and literals into string_mem as each
// construct is parsed. Calls go through the callee's global slot, so a
// later definition of the same function takes effect at every call site.
#include "onyx/o_assert.h"
#include "onyx/o_vm.h"

#include <string.h>

namespace onyx
{
// Size of a value in 8-byte slots, indexed by type code: a vector takes three, the others one.
// Global storage multiplies this by 8, local storage counts the slots directly.
const int type_size[8] = {1, 1, 1, 3, 1, 1, 1, 1};

// Types are compared by address in most checks, so a basic type must exist only once; code that
// needs one has to point at these objects and not copy them.
type_s type_void = {ev_void, nullptr, 0, {}};
type_s type_string = {ev_string, nullptr, 0, {}};
type_s type_float = {ev_float, nullptr, 0, {}};
type_s type_vector = {ev_vector, nullptr, 0, {}};
type_s type_function = {ev_function, &type_void, 0, {}};
type_s type_module = {ev_module, nullptr, 0, {}};

// Limit on the recursion of ParseType, EXP_Term and STAT_Statement, which hold a nest_guard_t; it
// keeps deeply nested source from exhausting the native stack.
static const int MAX_NESTING = 128;

// One operator for one combination of operand types; the same text appears in several rows when it
// is overloaded.
struct operator_row_t
{
    const char *text;
    int op;
    // A lower number binds tighter; -1 marks a prefix operator, which EXP_Term handles and
    // EXP_Expression never asks for.
    int priority;
    int left, right, result;
};

// Row order matters. The prefix rows must come first, because EXP_Term stops at the first row
// whose priority is not -1. EXP_Expression finds the first row for a token and scans only forward
// from it to match operand types. The null text ends both scans.
static const operator_row_t all_operators[] = {
    {"!", OP_NOT_F, -1, ev_float, ev_void, ev_float},
    {"!", OP_NOT_V, -1, ev_vector, ev_void, ev_float},
    {"!", OP_NOT_S, -1, ev_string, ev_void, ev_float},
    {"!", OP_NOT_FNC, -1, ev_function, ev_void, ev_float},
    {"^", OP_POWER, 2, ev_float, ev_float, ev_float},
    {"*", OP_MUL_F, 2, ev_float, ev_float, ev_float},
    {"*", OP_MUL_V, 2, ev_vector, ev_vector, ev_float},
    {"*", OP_MUL_FV, 2, ev_float, ev_vector, ev_vector},
    {"*", OP_MUL_VF, 2, ev_vector, ev_float, ev_vector},
    {"/", OP_DIV_F, 2, ev_float, ev_float, ev_float},
    {"/", OP_DIV_V, 2, ev_vector, ev_float, ev_vector},
    {"%", OP_MOD_F, 2, ev_float, ev_float, ev_float},
    {"+", OP_ADD_F, 3, ev_float, ev_float, ev_float},
    {"+", OP_ADD_V, 3, ev_vector, ev_vector, ev_vector},
    {"+", OP_ADD_S, 3, ev_string, ev_string, ev_string},
    {"+", OP_ADD_SF, 3, ev_string, ev_float, ev_string},
    {"+", OP_ADD_SV, 3, ev_string, ev_vector, ev_string},
    {"-", OP_SUB_F, 3, ev_float, ev_float, ev_float},
    {"-", OP_SUB_V, 3, ev_vector, ev_vector, ev_vector},
    {"==", OP_EQ_F, 4, ev_float, ev_float, ev_float},
    {"==", OP_EQ_V, 4, ev_vector, ev_vector, ev_float},
    {"==", OP_EQ_S, 4, ev_string, ev_string, ev_float},
    {"==", OP_EQ_FNC, 4, ev_function, ev_function, ev_float},
    {"!=", OP_NE_F, 4, ev_float, ev_float, ev_float},
    {"!=", OP_NE_V, 4, ev_vector, ev_vector, ev_float},
    {"!=", OP_NE_S, 4, ev_string, ev_string, ev_float},
    {"!=", OP_NE_FNC, 4, ev_function, ev_function, ev_float},
    {"<=", OP_LE, 4, ev_float, ev_float, ev_float},
    {">=", OP_GE, 4, ev_float, ev_float, ev_float},
    {"<", OP_LT, 4, ev_float, ev_float, ev_float},
    {">", OP_GT, 4, ev_float, ev_float, ev_float},
    {"&&", OP_AND, 5, ev_float, ev_float, ev_float},
    {"||", OP_OR, 5, ev_float, ev_float, ev_float},
    {"&", OP_BITAND, 2, ev_float, ev_float, ev_float},
    {"|", OP_BITOR, 2, ev_float, ev_float, ev_float},
    {nullptr, 0, 0, 0, 0, 0},
};

// Maps the result column of the operator table to the shared type object; codes without a case
// here come out as float.
static type_s *TypeOfCode(int code)
{
    switch (code)
    {
    case ev_string:
        return &type_string;
    case ev_vector:
        return &type_vector;
    case ev_void:
        return &type_void;
    default:
        return &type_float;
    }
}

// Literals never match, so a string literal whose text is "(" or "}" is not taken for punctuation.
// Names and punctuation both match; callers that need one kind test token_kind as well.
static bool TokenIs(const compiling_c &comp, const char *text)
{
    return (comp.token_kind == tt_punct || comp.token_kind == tt_name) && strcmp(comp.token, text) == 0;
}

// Searches this one scope and gives null when the name is absent; enclosing scopes are the
// business of Lookup.
def_s *scope_c::Find(const char *name) const
{
    for (def_s *d = names; d; d = d->next)
        if (d->name == name)
            return d;
    return nullptr;
}

// A scope hangs below the scope in which its own function or module was defined. One without a def
// has no parent, which ends the walk in Lookup.
scope_c *scope_c::Parent() const
{
    return def ? def->scope : nullptr;
}

real_vm_c::nest_guard_t::nest_guard_t(real_vm_c *v) : vm(v)
{
    if (++vm->comp.nesting > MAX_NESTING)
    {
        // The destructor does not run for an object whose constructor throws, so the count just
        // added is taken back by hand before the error leaves.
        vm->comp.nesting--;
        vm->CompileError("nesting too deep\n");
    }
}

// ---- compile loops and recovery ----

template <typename F> void real_vm_c::RecoveryLoop(const char *eof_message, F body)
{
    // The caller has already loaded the first token of the body, so a new one is fetched only
    // after an error. The loop returns with the closing brace still current, and the caller must
    // step over it.
    bool need_token = false;
    for (;;)
    {
        // Fetching a token can fail too, so it has a handler of its own; such an error drops
        // another line and tries again.
        try
        {
            if (need_token)
            {
                need_token = false;
                LEX_Next();
            }
        }
        catch (parse_error_x &)
        {
            CountError();
            SkipRestOfLine();
            need_token = true;
            continue;
        }
        if (comp.token_kind == tt_punct && strcmp(comp.token, "}") == 0)
            return;
        // Raised outside both try blocks, so it leaves the loop; recovering here would meet the
        // same end of file forever.
        if (comp.token_kind == tt_eof)
            CompileError("%s", eof_message);
        try
        {
            body();
        }
        catch (parse_error_x &)
        {
            // Only the failed statement or definition is given up: the rest of its line is skipped
            // and parsing goes on, so one run can report several errors.
            CountError();
            SkipRestOfLine();
            need_token = true;
        }
    }
}

// Compiles one text and tells whether error_count is zero. The count is not reset here, so errors
// already in it on entry also make the result false.
bool real_vm_c::CompileFile(char *text, const char *name)
{
    comp.source_name = name;
    comp.line = 1;
    // The text is read in place through parse_p and must stay alive until the call ends; the
    // pointer is cleared afterwards.
    comp.parse_p = text;
    comp.line_start = text;
    comp.fresh_line = true;
    comp.nesting = 0;
    // Makes AllocOrFail report a full pool as a compile error instead of a run-time one.
    compiling = true;
    try
    {
        bool need_token = true;
        // Bounds the errors handled at this level; error_limit_x, caught outside the loop, ends
        // the file at once.
        while (comp.error_count < 200)
        {
            try
            {
                if (need_token)
                {
                    need_token = false;
                    LEX_Next();
                }
                if (comp.token_kind == tt_eof)
                    break;
                GLOB_Definition(false);
            }
            catch (parse_error_x &)
            {
                CountError();
                SkipRestOfLine();
                need_token = true;
            }
        }
    }
    catch (error_limit_x &)
    {
    }
    comp.source_name.clear();
    comp.parse_p = nullptr;
    compiling = false;
    return comp.error_count == 0;
}

// ---- definitions and storage ----

int real_vm_c::AllocOrFail(bmaster_c &pool, int len)
{
    int handle = pool.alloc(len);
    if (handle < 0)
    {
        // A negative handle means the pool had no room. Both error paths leave this method, so
        // callers use the handle without testing it.
        if (compiling)
            CompileError("script memory is full\n");
        RunError("script memory is full\n");
    }
    return handle;
}

// Cleared storage makes a new float or vector zero and a new string handle 0, the handle
// InternaliseString gives to empty text.
int real_vm_c::AllocGlobal(int bytes)
{
    int handle = AllocOrFail(global_mem, bytes);
    memset(global_mem.deref(handle), 0, bytes);
    return handle;
}

// Hands out consecutive slots of the current function. With slot_count at 4, a vector gets slots 4
// to 6 and the count becomes 7. Slots are not given back; only temporaries are reused.
int real_vm_c::AllocLocal(int slots)
{
    int first = comp.slot_count;
    comp.slot_count += slots;
    return first;
}

// Copies the text with its terminator into string_mem. Empty text takes no memory and yields
// handle 0. Equal texts are not merged here; EXP_Literal does that for literals in expressions.
int real_vm_c::InternaliseString(const char *text)
{
    if (!text[0])
        return 0;
    int len = (int)strlen(text) + 1;
    int handle = AllocOrFail(string_mem, len);
    memcpy(string_mem.deref(handle), text, len);
    return handle;
}

// Creates a definition with its storage but does not look for duplicates, which is DeclareDef's
// task. With a null scope it gets global storage and no name that a lookup could find. all_defs
// owns the object, so the pointer stays good as more are added.
def_s *real_vm_c::NewDef(type_s *type, const std::string &name, scope_c *sc)
{
    ONYX_ASSERT(type);
    comp.all_defs.emplace_back(new def_s{type, name, 0, sc, 0, nullptr});
    def_s *d = comp.all_defs.back().get();
    // Locals are stored as the complement of their slot, which keeps them negative and apart from
    // global handles: slot 0 becomes -1 and slot 4 becomes -5.
    if (sc && sc->kind == 'f')
        d->ofs = ~AllocLocal(type_size[type->type]);
    else
        d->ofs = AllocGlobal(type_size[type->type] * 8);
    if (sc)
    {
        // Linked in at the front of the scope's list, so Find meets the newest names first.
        d->next = sc->names;
        sc->names = d;
    }
    return d;
}

// A local of the current function that no name lookup finds.
def_s *real_vm_c::NewLocal(type_s *type, const std::string &name, int flags)
{
    comp.all_defs.emplace_back(new def_s{type, name, 0, comp.scope, flags, nullptr});
    def_s *d = comp.all_defs.back().get();
    d->ofs = ~AllocLocal(type_size[type->type]);
    return d;
}

// Declaring a name again with the same type returns the existing definition and its storage. That
// is how a redefined function keeps the global slot its call sites use, and why a repeated local
// shares one slot.
def_s *real_vm_c::DeclareDef(type_s *type, const std::string &name, scope_c *sc)
{
    def_s *existing = sc->Find(name.c_str());
    if (!existing)
        return NewDef(type, name, sc);
    if (existing->flags & DF_CONSTANT)
        CompileError("%s previously defined as a constant\n", name.c_str());
    // Comparing addresses is enough even for function types, because FindType returns one object
    // for equal signatures.
    if (existing->type != type)
        CompileError("type mismatch on redeclaration of %s\n", name.c_str());
    return existing;
}

// Walks outwards from the function through its module, if it has one, to the global scope, so an
// inner name hides an outer one.
def_s *real_vm_c::Lookup(const char *name)
{
    for (scope_c *sc = comp.scope; sc; sc = sc->Parent())
        if (def_s *d = sc->Find(name))
            return d;
    return nullptr;
}

// The current token must be a name of acceptable length.
void real_vm_c::CheckName()
{
    if (comp.token_kind != tt_name)
        CompileError("expected identifier, got %s\n", comp.token);
    // GLOB_Function copies parameter names with an unbounded strcpy and relies on this limit
    // having been checked.
    if (strlen(comp.token) > (size_t)MAX_NAME)
        CompileError("identifier too long\n");
}

// Returns the one shared object for a signature, adding a copy if it is new. The address
// comparisons elsewhere depend on function types coming from here.
type_s *real_vm_c::FindType(const type_s &t)
{
    auto same = [&t](const type_s &o) {
        if (o.type != t.type || o.return_type != t.return_type || o.parm_num != t.parm_num)
            return false;
        for (int i = 0; i < t.parm_num; i++)
            if (o.parm_types[i] != t.parm_types[i])
                return false;
        return true;
    };
    // The plain function type, void and without parameters, is a static object outside all_types
    // and has to be tried first, or a second object for it would appear.
    if (same(type_function))
        return &type_function;
    for (auto &known : comp.all_types)
        if (same(*known))
            return known.get();
    comp.all_types.emplace_back(new type_s(t));
    return comp.all_types.back().get();
}

// Reads a basic type and, if "(" follows, takes it as the return type of a function type, as in
// float(string s, vector v). Parameter names are required but do not become part of the type.
type_s *real_vm_c::ParseType()
{
    nest_guard_t guard(this);
    type_s *base = nullptr;
    if (comp.token_kind == tt_name)
    {
        if (!strcmp(comp.token, "float"))
            base = &type_float;
        else if (!strcmp(comp.token, "vector"))
            base = &type_vector;
        else if (!strcmp(comp.token, "string"))
            base = &type_string;
        else if (!strcmp(comp.token, "void"))
            base = &type_void;
    }
    if (!base)
        CompileError("unknown type: %s\n", comp.token);
    LEX_Next();
    if (!TokenIs(comp, "("))
        return base;
    LEX_Next();

    type_s t = {ev_function, base, 0, {}};
    if (LEX_Check("..."))
    {
        // A count of -1 marks "..." and keeps such a type distinct from one with an empty
        // parameter list.
        t.parm_num = -1;
        LEX_Expect(")");
    }
    else if (!LEX_Check(")"))
    {
        do
        {
            if (t.parm_num >= MAX_PARMS)
                CompileError("too many parameters (over %d)\n", MAX_PARMS);
            type_s *parm = ParseType();
            CheckName();
            // Tested before the next token is read, while comp.token still holds the parameter's
            // name for the message.
            if (parm->type == ev_void)
                CompileError("parameter %s cannot be void\n", comp.token);
            LEX_Next();
            t.parm_types[t.parm_num++] = parm;
        } while (LEX_Check(","));
        LEX_Expect(")");
    }
    return FindType(t);
}

// Writes the literal that is the current token, so it must run before LEX_Next. The definition
// must already have storage of the literal's size.
void real_vm_c::StoreGlobalLiteral(def_s *def)
{
    double *v = reinterpret_cast<double *>(global_mem.deref(def->ofs));
    switch (comp.literal_type->type)
    {
    case ev_string:
        // A string slot holds the string_mem handle as a number. Interning allocates from
        // string_mem, not from global_mem, where v points.
        v[0] = InternaliseString(comp.literal_string);
        break;
    case ev_vector:
        v[0] = comp.literal_vec[0];
        v[1] = comp.literal_vec[1];
        v[2] = comp.literal_vec[2];
        break;
    default:
        v[0] = comp.literal_vec[0];
        break;
    }
}

// ---- global definitions ----

void real_vm_c::GLOB_Definition(bool in_module)
{
    // LEX_Check steps over the keyword when it matches, so the handlers start at the name. Module
    // is tested without consuming it, so that nesting is refused first.
    if (LEX_Check("function"))
        GLOB_Function();
    else if (LEX_Check("var"))
        GLOB_Variable();
    else if (LEX_Check("constant"))
        GLOB_Constant();
    else if (TokenIs(comp, "module") && comp.token_kind == tt_name)
    {
        if (in_module)
            CompileError("modules cannot contain other modules\n");
        LEX_Next();
        GLOB_Module();
    }
    else
        CompileError("expected global definition, got %s\n", comp.token);
}

// Parses the header, then publishes the function under its name and number before the body is
// parsed, so the body can call itself.
void real_vm_c::GLOB_Function()
{
    CheckName();
    // Copied because the next LEX_Next overwrites comp.token.
    std::string name = comp.token;
    LEX_Next();
    LEX_Expect("(");

    type_s t = {ev_function, &type_void, 0, {}};
    if (!LEX_Check(")"))
    {
        do
        {
            if (t.parm_num >= MAX_PARMS)
                CompileError("too many parameters (over %d)\n", MAX_PARMS);
            CheckName();
            std::string parm_name = comp.token;
            LEX_Next();
            type_s *parm = &type_float;
            if (LEX_Check(":"))
                parm = ParseType();
            if (parm->type == ev_void)
                CompileError("parameter %s cannot be void\n", parm_name.c_str());
            // The function's scope does not exist yet, so the names wait here until
            // GLOB_FunctionBody declares them.
            strcpy(comp.parm_names[t.parm_num], parm_name.c_str());
            t.parm_types[t.parm_num++] = parm;
        } while (LEX_Check(","));
        LEX_Expect(")");
    }
    if (LEX_Check(":"))
        t.return_type = ParseType();
    LEX_Expect("=");
    type_s *ftype = FindType(t);
    ONYX_ASSERT(ftype->type == ev_function);

    def_s *def = DeclareDef(ftype, name, comp.scope);
    // The global slot holds an index into functions. A redefinition writes a new index into the
    // same slot, and the older entry stays in the list.
    int fnum = (int)functions.size();
    *reinterpret_cast<double *>(global_mem.deref(def->ofs)) = fnum;

    function_t f = {};
    f.name = name;
    f.source_file = comp.source_name;
    f.source_line = comp.line;
    // type_size counts a slot for void as well, so a function without a result needs its own case.
    f.return_size = ftype->return_type->type == ev_void ? 0 : type_size[ftype->return_type->type];
    f.parm_num = ftype->parm_num;
    // Packs the parameters in declaration order. For a float, a vector and a float the offsets are
    // 0, 1 and 4 and the total is 5, the same layout EXP_Call uses for arguments and the body for
    // its first locals.
    for (int i = 0; i < ftype->parm_num; i++)
    {
        f.parm_ofs[i] = (int16_t)f.parm_total;
        f.parm_size[i] = (int16_t)type_size[ftype->parm_types[i]->type];
        f.parm_total += f.parm_size[i];
    }
    functions.push_back(f);

    GLOB_FunctionBody(def, ftype, fnum);
    if (comp.asm_dump)
        ASM_DumpFunction(fnum);
}

void real_vm_c::GLOB_FunctionBody(def_s *def, type_s *ftype, int fnum)
{
    // Being an object, the guard also acts when an error is thrown out of the body.
    scope_guard_t restore(comp);
    comp.function_scopes.emplace_back(new scope_c{'f'});
    scope_c *sc = comp.function_scopes.back().get();
    sc->def = def;
    comp.scope = sc;
    // Parameters are declared first after this reset, so they occupy slots from 0 and match
    // parm_ofs.
    comp.slot_count = 0;
    comp.temporaries.clear();
    comp.free_temporaries.clear();
    comp.taken_temporaries.clear();
    comp.current_function = fnum;
    comp.return_type = ftype->return_type;

    if (TokenIs(comp, "native") && comp.token_kind == tt_name)
    {
        bool in_module = def->scope && def->scope->kind == 'm';
        const char *module = in_module ? def->scope->def->name.c_str() : "";
        std::string full = in_module ? std::string(module) + "." + def->name : def->name;
        int index = -1;
        for (size_t i = 0; i < native_funcs.size(); i++)
            if (native_funcs[i].name == full)
                index = (int)i;
        if (index < 0)
            CompileError("no such native function: %s%s%s\n", module, in_module ? "." : "", def->name.c_str());
        // The complement is negative even for index 0, which sets a native function apart from a
        // statement handle, which is zero or more.
        functions[fnum].first_statement = ~index;
        LEX_Next();
        return;
    }

    for (int i = 0; i < ftype->parm_num; i++)
    {
        // The scope is new, so a name already found here can only be an earlier parameter of the
        // same list.
        if (def_s *same = sc->Find(comp.parm_names[i]))
        {
            if (same->type != ftype->parm_types[i])
                CompileError("type mismatch on redeclaration of %s\n", comp.parm_names[i]);
            CompileError("parameter %s redeclared\n", comp.parm_names[i]);
        }
        NewDef(ftype->parm_types[i], comp.parm_names[i], sc);
    }

    // EmitCode stores lines relative to this one, so it must be set before the first statement of
    // the function.
    comp.function_line = functions[fnum].source_line;
    if (!TokenIs(comp, "{"))
        CompileError("expected %s got %s\n", "{", comp.token);
    // Gives the function an entry handle even when its body is empty.
    int first = EmitCode(OP_NULL, 0, 0, 0);
    LEX_Next();

    bool last_was_return = false;
    RecoveryLoop("unfinished function body (hit EOF)\n", [&] {
        // Cleared before the statement is parsed, so that an earlier return does not count when a
        // later statement fails.
        last_was_return = false;
        STAT_Statement(true, &last_was_return);
        FreeTemporaries();
    });
    // Only a return directly at the end of the body counts. One inside a block, or in both
    // branches of an if, does not, since those statements keep their flag to themselves.
    if (ftype->return_type->type != ev_void && !last_was_return)
        CompileError("missing return at end of function %s\n", def->name.c_str());
    // Execution must not run past the function. A trailing "if (x) return" still gets a RET,
    // because PatchJump has put an OP_NULL after the inner one as the jump's target.
    if (comp.last_op != OP_RET)
        EmitCode(OP_RET, 0, 0, 0);

    // Filled in only once the body has been parsed to its brace. With 5 parameter slots and
    // slot_count at 9, locals_end is 9 and locals_size is 4.
    function_t &f = functions[fnum];
    f.first_statement = first;
    f.last_statement = comp.last_statement;
    f.locals_end = comp.slot_count;
    f.locals_size = f.locals_end - f.parm_total;
    LEX_Next();
}

// "var" name, optionally ":" and a type: declared in the current scope.
def_s *real_vm_c::VariableHead(std::string &name)
{
    CheckName();
    name = comp.token;
    LEX_Next();
    type_s *type = &type_float;
    if (LEX_Check(":"))
        type = ParseType();
    // The scope decides the storage: a function's scope gives local slots, a module or the global
    // scope gives global memory.
    return DeclareDef(type, name, comp.scope);
}

void real_vm_c::GLOB_Variable()
{
    std::string name;
    def_s *def = VariableHead(name);
    type_s *type = def->type;
    if (LEX_Check("="))
    {
        // No code runs to set up globals, so the initial value has to be a literal that can be
        // stored now. Without "=", a variable declared again keeps the value it had.
        if (comp.token_kind != tt_literal)
            CompileError("expected value for var, got %s\n", comp.token);
        if (comp.literal_type->type != type->type)
            CompileError("type mismatch for %s\n", name.c_str());
        StoreGlobalLiteral(def);
        LEX_Next();
    }
    Terminator();
}

void real_vm_c::GLOB_Constant()
{
    CheckName();
    std::string name = comp.token;
    LEX_Next();
    LEX_Expect("=");
    if (comp.token_kind != tt_literal)
        CompileError("expected value for constant, got %s\n", comp.token);
    def_s *def = DeclareDef(comp.literal_type, name, comp.scope);
    // Set after DeclareDef, which refuses a name that already has the flag. The value sits in an
    // ordinary global slot; the flag is what STAT_Expression and STAT_For test to prevent writes.
    def->flags |= DF_CONSTANT;
    StoreGlobalLiteral(def);
    LEX_Next();
    Terminator();
}

// Opens a new module or continues an existing one, so its definitions may be spread over several
// module blocks.
void real_vm_c::GLOB_Module()
{
    CheckName();
    std::string name = comp.token;
    scope_c *sc;
    if (def_s *existing = comp.global_scope.Find(name.c_str()))
    {
        if (existing->type != &type_module)
            CompileError("type mismatch on redeclaration of %s\n", name.c_str());
        sc = comp.module_scopes[existing->ofs].get();
    }
    else
    {
        // Built by hand because a module needs no storage: its ofs is an index into module_scopes.
        // The size is taken before the scope is added and is therefore the new scope's index.
        comp.all_defs.emplace_back(new def_s{&type_module, name, (int)comp.module_scopes.size(),
                                             &comp.global_scope, 0, comp.global_scope.names});
        def_s *def = comp.all_defs.back().get();
        comp.global_scope.names = def;
        comp.module_scopes.emplace_back(new scope_c{'m'});
        sc = comp.module_scopes.back().get();
        sc->def = def;
    }
    LEX_Next();
    LEX_Expect("{");

    // Taken only after the header has been accepted; until then the enclosing scope is still in
    // force.
    scope_guard_t restore(comp);
    comp.scope = sc;
    RecoveryLoop("unfinished module (hit EOF)\n", [&] { GLOB_Definition(true); });
    LEX_Next();
}

// ---- code emission ----

int real_vm_c::EmitCode(int op, int a, int b, int c)
{
    int handle = AllocOrFail(op_mem, (int)sizeof(statement_t));
    // Statements must lie without gaps in the order they were emitted, so nothing else may
    // allocate from op_mem.
    ONYX_ASSERT(handle == statement_count * (int)sizeof(statement_t));
    statement_count++;
    statement_t *st = Statement(handle);
    st->op = (int16_t)op;
    // Relative to the function's first line so that it fits 16 bits.
    st->line = (int16_t)(comp.line - comp.function_line);
    st->a = a;
    st->b = b;
    st->c = c;
    comp.last_statement = handle;
    comp.last_op = op;
    // EXP_Call compares this count before and after an argument to learn whether the argument made
    // a call.
    if (op == OP_CALL)
        comp.calls_emitted++;
    return handle;
}

// Function values take the plain one-slot move; strings and vectors have their own opcodes.
void real_vm_c::EmitMove(type_s *type, int from, int to)
{
    int op = type->type == ev_string ? OP_MOVE_S : type->type == ev_vector ? OP_MOVE_V : OP_MOVE_F;
    EmitCode(op, from, to, 0);
}

// Emits the jump's target and points the jump at it.
void real_vm_c::PatchJump(int jump)
{
    int target = EmitCode(OP_NULL, 0, 0, 0);
    Statement(jump)->b = target;
}

// The first free temporary, in the order they were made, whose slots hold
// the type; it takes the type. None free: a new one.
def_s *real_vm_c::NewTemporary(type_s *type)
{
    // Looks at sizes from the needed one upwards and keeps the lowest position. If a float is
    // wanted, position 4 is free under size 1 and position 2 under size 3, position 2 wins. Taking
    // a position can leave an empty set behind, hence the empty test.
    std::set<int> *first = nullptr;
    for (auto size = comp.free_temporaries.lower_bound(type_size[type->type]);
         size != comp.free_temporaries.end(); ++size)
        if (!size->second.empty() && (!first || *size->second.begin() < *first->begin()))
            first = &size->second;

    int position = (int)comp.temporaries.size();
    if (first)
    {
        position = *first->begin();
        first->erase(first->begin());
        def_s *t = comp.temporaries[position];
        t->type = type;
        t->flags &= ~DF_FREE_TEMP;
    }
    else
    {
        // The position is the index this new entry gets, because it was set to the list's size
        // above.
        comp.temporaries.push_back(NewLocal(type, "TEMP", DF_TEMPORARY));
    }
    comp.taken_temporaries.push_back(position);
    return comp.temporaries[position];
}

// Called between statements, never inside an expression, so an operand cannot be overwritten
// before it is used.
void real_vm_c::FreeTemporaries()
{
    for (int position : comp.taken_temporaries)
    {
        def_s *t = comp.temporaries[position];
        t->flags |= DF_FREE_TEMP;
        // Filed under the size of its present type: a three-slot temporary last used for a float
        // goes back under size 1.
        comp.free_temporaries[type_size[t->type->type]].insert(position);
    }
    comp.taken_temporaries.clear();
}

// ---- expressions ----

// A literal met before is the same constant: the same type and the same
// text, or the same bits of its numbers.
def_s *real_vm_c::EXP_Literal()
{
    int type = comp.literal_type->type;
    // The leading type byte keeps a string apart from a number whose bytes happen to be equal.
    std::string key(1, (char)type);
    if (type == ev_string)
        key += comp.literal_string;
    else
        key.append(reinterpret_cast<const char *>(comp.literal_vec),
                   type_size[type] * sizeof(double));

    auto known = comp.literals.find(key);
    if (known != comp.literals.end())
    {
        LEX_Next();
        return known->second;
    }
    // The null scope gives it global storage, so functions compiled later can share the constant.
    def_s *d = NewDef(comp.literal_type, "CONSTANT VALUE", nullptr);
    // Makes an assignment to a literal fail in STAT_Expression.
    d->flags |= DF_CONSTANT;
    StoreGlobalLiteral(d);
    // Recorded after the value is stored, so a failure on the way leaves no entry for an
    // unfinished constant.
    comp.literals.emplace(key, d);
    LEX_Next();
    return d;
}

def_s *real_vm_c::EXP_Term()
{
    nest_guard_t guard(this);
    if (comp.token_kind == tt_literal)
        return EXP_Literal();
    if (comp.token_kind == tt_name)
    {
        CheckName();
        def_s *d = Lookup(comp.token);
        if (!d)
            CompileError("unknown identifier: %s\n", comp.token);
        LEX_Next();
        return d;
    }
    if (LEX_Check("("))
    {
        // Parentheses start again at the loosest level, so any operator may appear inside.
        def_s *e = EXP_Expression(5);
        LEX_Expect(")");
        return e;
    }
    if (TokenIs(comp, "!"))
    {
        LEX_Next();
        bool call;
        // The operand takes its member access and call with it, but no binary operator: !f(x)
        // negates the result of the call, and !a == b compares !a with b.
        def_s *e = EXP_Postfix(EXP_Term(), &call);
        for (int i = 0; all_operators[i].text && all_operators[i].priority == -1; i++)
        {
            if (all_operators[i].left == e->type->type)
            {
                def_s *t = NewTemporary(&type_float);
                EmitCode(all_operators[i].op, e->ofs, 0, t->ofs);
                return t;
            }
        }
        CompileError("type mismatch for %s\n", "!");
    }
    CompileError("expected value, got %s\n", comp.token);
}

// Applies module member access and then at most one call. The flag tells STAT_Expression whether
// the text can stand alone as a statement.
def_s *real_vm_c::EXP_Postfix(def_s *e, bool *ended_in_call)
{
    *ended_in_call = false;
    while (TokenIs(comp, ".") && comp.token_kind == tt_punct)
    {
        if (e->type->type == ev_vector)
            CompileError("vector x/y/z access not yet implemented\n");
        if (e->type->type != ev_module)
            CompileError("type mismatch with . operator\n");
        LEX_Next();
        CheckName();
        // For a module, ofs is the index of its scope. Only that scope is searched, so a global
        // name cannot be reached through a module.
        def_s *member = comp.module_scopes[e->ofs]->Find(comp.token);
        if (!member)
            CompileError("unknown identifier: %s.%s\n", e->name.c_str(), comp.token);
        LEX_Next();
        e = member;
    }
    if (TokenIs(comp, "(") && comp.token_kind == tt_punct)
    {
        e = EXP_Call(e);
        *ended_in_call = true;
    }
    return e;
}

def_s *real_vm_c::EXP_Call(def_s *func)
{
    if (func->type->type != ev_function)
        CompileError("not a function before ()\n");
    LEX_Next();
    type_s *ft = func->type;
    int wanted = ft->parm_num < 0 ? 0 : ft->parm_num;

    // An argument is passed by the PARM right after its code, unless a
    // later argument makes a call of its own: that call's arguments would
    // overwrite it, so the earlier PARM becomes a move into a temporary and
    // is passed again just before this CALL.
    struct argument_t
    {
        int parm;
        int op;
        int offset;
        int held;
    };
    std::vector<argument_t> args;
    int offset = 0;
    if (!LEX_Check(")"))
    {
        do
        {
            int i = (int)args.size();
            if (i >= wanted)
                CompileError("too many parameters (expected %d)\n", wanted);
            int calls_before = comp.calls_emitted;
            def_s *e = EXP_Expression(5);
            if (e->type != ft->parm_types[i])
                CompileError("type mismatch on parameter %i\n", i + 1);
            // Take f(a, g(b)). The PARM for a is already emitted when g is called, so it turns
            // into a move to a temporary. The result of g is passed at offset 1, and the held a is
            // passed at offset 0 just before the CALL of f.
            if (comp.calls_emitted != calls_before)
            {
                for (argument_t &earlier : args)
                {
                    // Zero can mean "not held" because a temporary is a local and its offset is
                    // always negative.
                    if (earlier.held)
                        continue;
                    // Rewritten where it stands, so the argument is still read before the later
                    // call can change it. NewTemporary emits no statement, so st stays usable.
                    statement_t *st = Statement(earlier.parm);
                    def_s *t = NewTemporary(ft->parm_types[&earlier - &args[0]]);
                    st->op = earlier.op == OP_PARM_V ? OP_MOVE_V : OP_MOVE_F;
                    st->b = t->ofs;
                    earlier.held = t->ofs;
                }
            }
            int op = e->type->type == ev_vector ? OP_PARM_V : OP_PARM_F;
            args.push_back({EmitCode(op, e->ofs, offset, 0), op, offset, 0});
            // Offsets count slots, not arguments, and so agree with parm_ofs in the called
            // function.
            offset += op == OP_PARM_V ? 3 : 1;
        } while (LEX_Check(","));
        LEX_Expect(")");
    }
    if ((int)args.size() < wanted)
        CompileError("too few parameters (needed %d)\n", wanted);
    // No argument code is emitted from here on, so these PARMs cannot be disturbed before the
    // CALL.
    for (const argument_t &arg : args)
        if (arg.held)
            EmitCode(arg.op, arg.held, arg.offset, 0);
    EmitCode(OP_CALL, func->ofs, (int)args.size(), 0);
    // The void definition can be ignored by a statement, but its type matches no operator,
    // parameter or variable.
    if (ft->return_type->type == ev_void)
        return &comp.def_void;
    def_s *t = NewTemporary(ft->return_type);
    // The next call may overwrite OFS_RESULT, so the value is moved to a temporary at once.
    EmitMove(ft->return_type, OFS_RESULT, t->ofs);
    return t;
}

// Puts the left value in a temporary and jumps over the right operand when the left one decides.
// With a = 0, a && b leaves 0 without evaluating b; with a = 3, a || b leaves 3, so the result is
// the operand's value and not a forced 1.
def_s *real_vm_c::EXP_ShortCircuit(def_s *left, bool is_and)
{
    const char *text = is_and ? "&&" : "||";
    if (left->type->type != ev_float)
        CompileError("type mismatch for %s\n", text);
    LEX_Next();
    def_s *t = NewTemporary(&type_float);
    EmitCode(OP_MOVE_F, left->ofs, t->ofs, 0);
    int jump = EmitCode(is_and ? OP_IFNOT : OP_IF, t->ofs, 0, 0);
    // Level 4 leaves a following && or || to the caller's loop. Both share one level and group
    // from the left: a || b && c means (a || b) && c.
    def_s *right = EXP_Expression(4);
    if (right->type->type != ev_float)
        CompileError("type mismatch for %s\n", text);
    EmitCode(OP_MOVE_F, right->ofs, t->ofs, 0);
    PatchJump(jump);
    return t;
}

// Level n parses its operands at level n-1. In 2 + 3 * 4, level 3 takes 2, sees +, and asks level
// 2 for the right side, which emits the product first; the sum then uses that temporary. The loop
// groups from the left, so 8 - 3 - 2 gives 3.
def_s *real_vm_c::EXP_Expression(int priority)
{
    if (priority == 1)
    {
        bool call;
        return EXP_Postfix(EXP_Term(), &call);
    }
    def_s *e = EXP_Expression(priority - 1);
    while (comp.token_kind == tt_punct)
    {
        // Tested before the table is used, because a table operator has both operands evaluated
        // before its statement.
        if (priority == 5 && (!strcmp(comp.token, "&&") || !strcmp(comp.token, "||")))
        {
            e = EXP_ShortCircuit(e, comp.token[0] == '&');
            continue;
        }
        int row = 0;
        while (all_operators[row].text &&
               !(all_operators[row].priority == priority && !strcmp(all_operators[row].text, comp.token)))
            row++;
        // The token does not belong to this level; it stays current so that a looser level or the
        // statement can deal with it.
        if (!all_operators[row].text)
            return e;
        std::string text = comp.token;
        LEX_Next();
        def_s *right = EXP_Expression(priority - 1);
        // Goes on from the row found by text until the operand types fit as well, so an overload
        // is chosen by both sides.
        while (all_operators[row].text &&
               !(text == all_operators[row].text && all_operators[row].left == e->type->type &&
                 all_operators[row].right == right->type->type))
            row++;
        if (!all_operators[row].text)
            CompileError("type mismatch for %s\n", text.c_str());
        def_s *t = NewTemporary(TypeOfCode(all_operators[row].result));
        EmitCode(all_operators[row].op, e->ofs, right->ofs, t->ofs);
        e = t;
    }
    return e;
}

// ---- statements ----

void real_vm_c::Terminator()
{
    // A line start, the end of the file or a closing brace ends a statement without being
    // consumed; only a semicolon is stepped over.
    if (comp.token_first || comp.token_kind == tt_eof || (TokenIs(comp, "}") && comp.token_kind == tt_punct))
        return;
    if (TokenIs(comp, ";") && comp.token_kind == tt_punct)
    {
        LEX_Next();
        return;
    }
    CompileError("expected %s got %s\n", ";", comp.token);
}

void real_vm_c::STAT_Statement(bool allow_declaration, bool *was_return)
{
    nest_guard_t guard(this);
    *was_return = false;
    if (comp.token_kind == tt_name)
    {
        // Points into the current token, which LEX_Next replaces; the branches that call it return
        // without reading t again.
        const char *t = comp.token;
        if (!strcmp(t, "var"))
        {
            // Bare bodies of if, else, while, repeat and for may not declare variables. A braced
            // body may, but it opens no scope: the name stays visible to the end of the function.
            if (!allow_declaration)
                CompileError("declarations are not allowed here\n");
            LEX_Next();
            return STAT_LocalVar();
        }
        if (!strcmp(t, "function"))
            CompileError("functions must be global\n");
        if (!strcmp(t, "constant"))
            CompileError("constants must be global\n");
        if (!strcmp(t, "return"))
        {
            LEX_Next();
            STAT_Return();
            *was_return = true;
            return;
        }
        if (!strcmp(t, "if"))
            return LEX_Next(), STAT_If();
        if (!strcmp(t, "while"))
            return LEX_Next(), STAT_While();
        if (!strcmp(t, "repeat"))
            return LEX_Next(), STAT_Repeat();
        if (!strcmp(t, "for"))
            return LEX_Next(), STAT_For();
        if (!strcmp(t, "assert"))
            return LEX_Next(), STAT_Assert();
    }
    if (comp.token_kind == tt_punct && !strcmp(comp.token, "{"))
    {
        LEX_Next();
        return STAT_Block();
    }
    STAT_Expression();
}

// Expects the token after "{" and steps over the closing brace itself. Errors are not handled
// here; they go up to the function's RecoveryLoop.
void real_vm_c::STAT_Block()
{
    while (!(comp.token_kind == tt_punct && !strcmp(comp.token, "}")))
    {
        if (comp.token_kind == tt_eof)
            CompileError("unfinished function body (hit EOF)\n");
        bool was_return;
        STAT_Statement(true, &was_return);
        FreeTemporaries();
    }
    LEX_Next();
}

void real_vm_c::STAT_LocalVar()
{
    std::string name;
    def_s *def = VariableHead(name);
    type_s *type = def->type;
    if (LEX_Check("="))
    {
        // The variable is already declared, so its own name in the initial value refers to the new
        // local and not to a global it hides.
        def_s *e = EXP_Expression(5);
        if (e->type != type)
            CompileError("type mismatch for %s\n", name.c_str());
        // Either branch emits a move, so a declaration inside a loop sets the variable again on
        // each pass.
        EmitMove(type, e->ofs, def->ofs);
    }
    else
        EmitMove(type, OFS_DEFAULT, def->ofs);
    Terminator();
}

void real_vm_c::STAT_Return()
{
    bool semicolon = comp.token_kind == tt_punct && !strcmp(comp.token, ";");
    bool brace = comp.token_kind == tt_punct && !strcmp(comp.token, "}");
    // A return value has to begin on the same line as the keyword; otherwise the return counts as
    // one without a value.
    if (comp.token_first || comp.token_kind == tt_eof || semicolon || brace)
    {
        if (semicolon)
            LEX_Next();
        if (comp.return_type->type != ev_void)
            CompileError("missing value for return\n");
        EmitCode(OP_RET, 0, 0, 0);
        return;
    }
    if (comp.return_type->type == ev_void)
        CompileError("return with value in void function\n");
    def_s *e = EXP_Expression(5);
    if (e->type != comp.return_type)
        CompileError("type mismatch for return\n");
    // The value must be in OFS_RESULT before the RET, because EXP_Call fetches it from there after
    // the call.
    EmitMove(e->type, e->ofs, OFS_RESULT);
    EmitCode(OP_RET, 0, 0, 0);
    Terminator();
}

void real_vm_c::STAT_If()
{
    LEX_Expect("(");
    def_s *cond = EXP_Expression(5);
    LEX_Expect(")");
    // The target is not known yet; b stays 0 until PatchJump fills it in.
    int skip_then = EmitCode(OP_IFNOT, cond->ofs, 0, 0);
    bool was_return;
    STAT_Statement(false, &was_return);
    FreeTemporaries();
    if (LEX_Check("else"))
    {
        // Emitted before the target of skip_then, so the first branch runs into the GOTO and
        // passes over the else part, while a false condition lands just behind it. An inner if
        // looks for its else first, so an else belongs to the nearest if.
        int skip_else = EmitCode(OP_GOTO, 0, 0, 0);
        PatchJump(skip_then);
        STAT_Statement(false, &was_return);
        FreeTemporaries();
        PatchJump(skip_else);
    }
    else
        PatchJump(skip_then);
}

void real_vm_c::STAT_While()
{
    // Placed before the condition so that jumping back computes it again.
    int top = EmitCode(OP_NULL, 0, 0, 0);
    LEX_Expect("(");
    def_s *cond = EXP_Expression(5);
    LEX_Expect(")");
    int exit = EmitCode(OP_IFNOT, cond->ofs, 0, 0);
    bool was_return;
    STAT_Statement(false, &was_return);
    FreeTemporaries();
    EmitCode(OP_GOTO, 0, top, 0);
    PatchJump(exit);
}

void real_vm_c::STAT_Repeat()
{
    int top = EmitCode(OP_NULL, 0, 0, 0);
    bool was_return;
    STAT_Statement(false, &was_return);
    FreeTemporaries();
    LEX_Expect("until");
    LEX_Expect("(");
    def_s *cond = EXP_Expression(5);
    LEX_Expect(")");
    // A condition that is not true jumps back. The target is already known, so no patch is needed,
    // and the body runs at least once.
    EmitCode(OP_IFNOT, cond->ofs, top, 0);
    Terminator();
}

void real_vm_c::STAT_For()
{
    LEX_Expect("(");
    CheckName();
    // Searches only the function's own scope: the loop variable must be an existing local or
    // parameter, not a global.
    def_s *var = comp.scope->Find(comp.token);
    if (!var || (var->flags & DF_CONSTANT))
        CompileError("unknown variable in for loop: %s\n", comp.token);
    if (var->type != &type_float)
        CompileError("type mismatch on redeclaration of %s\n", comp.token);
    LEX_Next();
    LEX_Expect("=");
    def_s *start = EXP_Expression(5);
    if (start->type != &type_float)
        CompileError("type mismatch in for loop\n");
    // Assigned before the bound is parsed, so the bound may use the variable: with (i = 2, i + 3)
    // the bound is 5.
    EmitCode(OP_MOVE_F, start->ofs, var->ofs, 0);
    LEX_Expect(",");
    def_s *end = EXP_Expression(5);
    if (end->type != &type_float)
        CompileError("type mismatch in for loop\n");
    // The bound is computed once, into a local that no name reaches.
    def_s *bound = NewLocal(&type_float, "FOR BOUND", 0);
    EmitCode(OP_MOVE_F, end->ofs, bound->ofs, 0);
    LEX_Expect(")");
    // A temporary will do here, since it is written and read again before the body on each pass.
    // Statements in the body release temporaries, which is why the bound above is a plain local.
    def_s *test = NewTemporary(&type_float);
    // The bound is included: (i = 1, 3) runs the body for 1, 2 and 3, and a start above the bound
    // runs it not at all.
    int top = EmitCode(OP_LE, var->ofs, bound->ofs, test->ofs);
    int exit = EmitCode(OP_IFNOT, test->ofs, 0, 0);
    bool was_return;
    STAT_Statement(false, &was_return);
    FreeTemporaries();
    EmitCode(OP_INC, var->ofs, 0, var->ofs);
    EmitCode(OP_GOTO, 0, top, 0);
    PatchJump(exit);
}

void real_vm_c::STAT_Assert()
{
    if (!(comp.token_kind == tt_punct && !strcmp(comp.token, "(")))
        CompileError("expected %s got %s\n", "(", comp.token);
    // Saved before the condition is parsed, which may continue on later lines.
    int line = comp.line;
    LEX_Next();
    def_s *cond = EXP_Expression(5);
    LEX_Expect(")");
    int pass = EmitCode(OP_IF, cond->ofs, 0, 0);
    // Reached only when the condition fails, as the IF jumps past it. It carries the source name
    // and the line within the file, unlike the relative line EmitCode records.
    EmitCode(OP_ERROR, InternaliseString(comp.source_name.c_str()), line, 0);
    PatchJump(pass);
}

// Accepts a call or an assignment. The target is parsed as a term with its postfix only, so the
// "=" is left for the check below; a call's result is simply not used.
void real_vm_c::STAT_Expression()
{
    bool call;
    def_s *e = EXP_Postfix(EXP_Term(), &call);
    if (call)
        return Terminator();
    if (!(comp.token_kind == tt_punct && !strcmp(comp.token, "=")))
        CompileError("expected %s got %s\n", "=", comp.token);
    // Covers named constants, also those reached through a module, as well as literals.
    if (e->flags & DF_CONSTANT)
        CompileError("assignment to a constant\n");
    LEX_Next();
    def_s *value = EXP_Expression(5);
    if (value->type != e->type)
        CompileError("type mismatch in assignment\n");
    EmitMove(e->type, value->ofs, e->ofs);
    Terminator();
}
}

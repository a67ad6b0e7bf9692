// The table and record statements: USE, SELECT, SET DATASESSION, GO, SKIP,
// SEEK, LOCATE and CONTINUE, SET FILTER, SET ORDER, APPEND BLANK, REPLACE,
// DELETE, RECALL, UNLOCK, INDEX ON, REINDEX, DELETE TAG, PACK, ZAP and the
// transaction statements. (SCATTER and GATHER are in scatter_gather.cpp.)
//
// Each handler decodes the clause arguments the compiler passes (a keyword
// group arrives as one integer of flag bits, an unwritten clause as .NULL.),
// finds the cursor of the work area and calls the cursor or the data
// session. The table logic and its errors live below; nothing is caught here.
//
// Two ways of finding the work area are used, as each statement requires:
// the current way (`VmStack::current_table`: the table override first, then
// the IN value, then the session's current table) and the session way (the
// session's current table, or the area the IN value names; the override is
// not consulted).
#include <cstdint>
#include <string>

#include "builtins/builtin_arguments.h"
#include "builtins/null_argument.h"
#include "builtins/table_areas.h"
#include "services/canonical_path.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tables/dbf/dbf_tags.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "text/symtable.h"
#include "vm/vm_stack.h"

namespace tarvokit {

Table_Object* current_area_table(VmStack* stack, Variant const* in, bool required) {
    bool absent = in == nullptr || is_null_argument(in);
    return stack->current_table(absent ? nullptr : in, required);
}

Table_Object* session_area_table(VmStack* stack, Variant const* in) {
    DataSession_Object* session = current_session(stack);
    if (in != nullptr && !is_null_argument(in)) return session->select_file(stack, in);
    Table_Object* table = session->current_cursor();
    if (table == nullptr) throw RuntimeError(error_no_table_open);
    return table;
}

namespace {

// Clause flags of USE.
enum UseFlag : int64_t {
    UseOnline = 1,
    UseAdmin = 2,
    UseAgain = 4,
    UseNodata = 8,
    UseExclusive = 16,
    UseShared = 32,
    UseNoupdate = 64,
};

enum AppendFlag : int64_t { AppendBlank = 1, AppendNomenu = 2 };

enum SeekFlag : int64_t {
    SeekAscending = 1,
    SeekDescending = 2,
    SeekPrefix = 4,
    SeekExact = 8,
    SeekSame = 16,
    SeekAfter = 32,
};

// SET ORDER TO: ASCENDING 1, DESCENDING 2. LOCATE: REST 1.
enum DirectionFlag : int64_t { DirAscending = 1, DirDescending = 2 };
enum LocateFlag : int64_t { LocateRest = 1 };
enum UnlockFlag : int64_t { UnlockAll = 1 };

enum IndexFlag : int64_t {
    IndexAdditive = 1,
    IndexUnique = 2,
    IndexCandidate = 4,
    IndexAscending = 8,
    IndexDescending = 16,
    IndexBinary = 32,
};

int64_t flags_argument(VmStack* stack, uint64_t i) { return count_argument(stack, i); }

// A count that must fit 32 signed bits: 39 otherwise.
int32_t int32_argument(VmStack* stack, uint64_t i) {
    int64_t n = count_argument(stack, i);
    if (n < INT32_MIN || n > INT32_MAX) throw RuntimeError(error_numeric_overflow);
    return static_cast<int32_t>(n);
}

// The text between the last path separator and the last dot after it.
String file_stem(String const& path) {
    std::string name = path.u8str();
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return String(name.c_str());
}

SeekDir direction(int64_t flags, int64_t ascending, int64_t descending) {
    if (flags & descending) return seek_backward;
    if (flags & ascending) return seek_forward;
    return seek_current;
}

}  // namespace

// USE [file] [IN area] [ALIAS name] [AGAIN] [SHARED | EXCLUSIVE] [NOUPDATE]
// [ENGINE name]: closes the target area, then opens the file into it.
void void_stackcall_use(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = flags_argument(stack, 1);
    Variant const* file = Param(stack, 2);
    Variant const* in = Param(stack, 3);
    Variant const* alias = Param(stack, 4);
    if (flags & (UseOnline | UseAdmin | UseNodata)) throw RuntimeError(error_feature_not_available);
    if ((flags & UseShared) && (flags & UseExclusive)) throw RuntimeError(error_invalid_argument);
    DataSession_Object* session = current_session(stack);
    int area = is_null_argument(in) ? session->current_area() : session->select(stack, in);
    session->close(area);
    if (is_null_argument(file)) return;
    bool shared = (flags & UseShared) || (!(flags & UseExclusive) && !session->exclusive);
    object_ptr<Table_Object> cursor =
        Table_Object::use(stack, file_name_text(text_argument(stack, 2)), shared,
                          (flags & UseNoupdate) != 0);
    String name = is_null_argument(alias) ? file_stem(cursor->filename()) : text_argument(stack, 4);
    session->assign(cursor, vm_symbol_table(stack), name, area, (flags & UseAgain) != 0);
}

// SELECT area | alias: makes that work area current (0: the lowest free).
void void_stackcall_select(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    current_session(stack)->select_argument(stack, Param(stack, 1));
}

// SET DATASESSION TO [n]: session 1 without a value. Inside a method the
// running object takes the session as its own.
void void_stackcall_set_datasession_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int32_t id = is_null_argument(Param(stack, 1)) ? 1 : int32_argument(stack, 1);
    auto it = stack->data_sessions.find(id);
    if (it == stack->data_sessions.end()) throw RuntimeError(error_session_number_invalid);
    stack->data_session = it->second;
    if (stack->this_object != nullptr) {
        stack->this_object->session_id = id;
        stack->this_object->creator_stack = stack->id;
    }
}

void void_stackcall_go_top(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    session_area_table(stack, Param(stack, 2))->movefirst(stack);
}

void void_stackcall_go_bottom(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    session_area_table(stack, Param(stack, 2))->movelast(stack);
}

// GO [RECORD] n [IN area].
void void_stackcall_go_record(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* table = session_area_table(stack, Param(stack, 1));
    table->go(stack, count_argument(stack, 2));
}

// SKIP [n] [IN area]: one record without a count; 0 is refused.
void void_stackcall_skip(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int32_t n = is_null_argument(Param(stack, 1)) ? 1 : int32_argument(stack, 1);
    Table_Object* table = current_area_table(stack, Param(stack, 2), true);
    if (n > 0)
        table->movenext(stack, static_cast<size_t>(n));
    else if (n < 0)
        table->moveprevious(stack, static_cast<size_t>(-static_cast<int64_t>(n)));
    else
        throw RuntimeError(error_invalid_argument);
}

// SEEK key [IN area] [ASCENDING | DESCENDING] [PREFIX | EXACT] [SAME]
// [AFTER] [RECORD n] [NEAR flag]. The clause conflicts are refused before
// any table is looked at.
void void_stackcall_seek(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = flags_argument(stack, 1);
    Variant const* key = Param(stack, 2);
    Variant const* record = Param(stack, 4);
    Variant const* near_value = Param(stack, 5);
    if ((flags & SeekAscending) && (flags & SeekDescending)) throw RuntimeError(error_invalid_argument);
    if ((flags & SeekPrefix) && (flags & SeekExact)) throw RuntimeError(error_invalid_argument);
    DataSession_Object* session = current_session(stack);
    KeyOpt opt = (flags & SeekPrefix) ? key_partial
                 : (flags & SeekExact) ? key_exact
                 : session->exact ? key_exact
                                  : key_partial;
    SeekRng rng = (flags & SeekAfter) ? ((flags & SeekSame) ? seek_equal_or_beyond : seek_beyond)
                                      : seek_exact;
    SeekDir dir = direction(flags, SeekAscending, SeekDescending);
    bool near = is_null_argument(near_value) ? session->near : near_value->type == type_true;
    Table_Object* table = current_area_table(stack, Param(stack, 3), true);
    if (is_null_argument(record))
        table->seek(stack, key, opt, rng, dir, near);
    else
        table->seek_record(key, static_cast<size_t>(count_argument(stack, 4)));
}

// LOCATE FOR condition [WHILE condition] [REST].
void void_stackcall_locate(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* table = current_area_table(stack, nullptr, true);
    String const& condition = text_argument(stack, 1);
    if (is_null_argument(Param(stack, 2)))
        table->locate_for(stack, condition, (flags_argument(stack, 3) & LocateRest) != 0);
    else
        table->locate_for_while(stack, condition, text_argument(stack, 2));
}

void void_stackcall_continue(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    current_area_table(stack, nullptr, true)->locate_continue(stack);
}

// SET FILTER TO [condition] [IN area]: no condition removes the filter.
void void_stackcall_set_filter_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* table = session_area_table(stack, Param(stack, 2));
    if (is_null_argument(Param(stack, 1)))
        table->set_filter_to();
    else
        table->set_filter_to(stack, text_argument(stack, 1));
}

// SET ORDER TO [tag] [IN area] [ASCENDING | DESCENDING]: no tag returns
// the cursor to record order.
void void_stackcall_set_order_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = flags_argument(stack, 3);
    if ((flags & DirAscending) && (flags & DirDescending)) throw RuntimeError(error_invalid_argument);
    Table_Object* table = current_area_table(stack, Param(stack, 2), true);
    if (is_null_argument(Param(stack, 1)))
        table->unselect_index();
    else
        table->select_index_tag(stack, text_argument(stack, 1),
                                direction(flags, DirAscending, DirDescending));
}

// APPEND BLANK [IN alias]: the table is found first, then any option but
// BLANK alone is refused.
void void_append_blank(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* table = current_area_table(stack, Param(stack, 2), true);
    if (flags_argument(stack, 1) != AppendBlank)
        throw RuntimeError(error_feature_not_available, String("blank option only"));
    table->begin_append();
    table->update(stack);
}

// REPLACE field WITH value [IN area]: committed at once when the cursor
// does not buffer. A field named in the program's text arrives as its
// symbol, made when the statement compiled; one given by an expression as
// its name.
void void_stackcall_replace(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* table = current_area_table(stack, Param(stack, 3), true);
    Variant const* field = Param(stack, 1);
    unsigned symbol = field->type == type_integer
                          ? static_cast<unsigned>(field->i.value)
                          : vm_symbol_table(stack)->symbolize(text_argument(stack, 1));
    table->replace_field(stack, symbol, Param(stack, 2));
}

void void_stackcall_delete_record(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* table = current_area_table(stack, nullptr, true);
    table->delete_record();
    table->update(stack);
}

void void_stackcall_recall_record(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* table = current_area_table(stack, nullptr, true);
    table->recall_record();
    table->update(stack);
}

// UNLOCK [ALL] [RECORD n] [IN area]: only the lock of the current record
// can be released; without a table nothing happens.
void void_stackcall_unlock(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    if (flags_argument(stack, 1) & UnlockAll)
        throw RuntimeError(error_feature_not_available, String("Unlocking all records"));
    if (!is_null_argument(Param(stack, 2)))
        throw RuntimeError(error_feature_not_available, String("Unlocking specific record"));
    if (Table_Object* table = current_area_table(stack, Param(stack, 3), false)) table->unlock();
}

// INDEX ON key TAG name [FOR condition] [COLLATE name] [UNIQUE] [CANDIDATE]
// [ASCENDING | DESCENDING] [BINARY]: on the table of the session's current
// area, whatever table an expression is being evaluated for.
void void_stackcall_index(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    int64_t flags = flags_argument(stack, 1);
    if ((flags & IndexAscending) && (flags & IndexDescending)) throw RuntimeError(error_invalid_argument);
    Table_Object* table = current_session(stack)->current_cursor();
    if (table == nullptr) throw RuntimeError(error_no_table_open);
    internal_indexdef_st def;
    def.name = text_argument(stack, 3);
    def.number = 0;
    def.key_expression = text_argument(stack, 2);
    def.plain_field = 0;
    if (!is_null_argument(Param(stack, 4))) def.for_expression = text_argument(stack, 4);
    if (!is_null_argument(Param(stack, 5))) def.collation = text_argument(stack, 5);
    def.unique = (flags & IndexUnique) != 0;
    def.candidate = (flags & IndexCandidate) != 0;
    def.descending = (flags & IndexDescending) != 0;
    def.binary = (flags & IndexBinary) != 0;
    createopts_st options{};
    table->create_index(stack, &options, &def);
}

void void_stackcall_reindex(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    current_area_table(stack, nullptr, true)->reindex(stack);
}

void void_stackcall_delete_tag(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* table = current_area_table(stack, nullptr, true);
    table->drop_index(stack, text_argument(stack, 1));
}

void void_stackcall_delete_all_tags(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    current_area_table(stack, nullptr, true)->drop_all_indizes(stack);
}

void void_stackcall_pack(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    current_area_table(stack, nullptr, true)->pack(stack, current_session(stack));
}

void void_stackcall_zap(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    current_area_table(stack, nullptr, true)->zap(stack, current_session(stack));
}

// Transactions are refused by the session, naming the statement.
void void_stackcall_begin_transaction(VmStack* stack, uint64_t) {
    current_session(stack)->begin_transaction();
}

void void_stackcall_end_transaction(VmStack* stack, uint64_t) {
    current_session(stack)->commit_transaction();
}

void void_stackcall_rollback(VmStack* stack, uint64_t) { current_session(stack)->rollback_transaction(); }

}  // namespace tarvokit

// Table_Object: construction and release of a cursor, the default slots of
// structure operations a kind of table may lack, fields by name and by
// symbol, storing a value by its type, and evaluation of an expression with
// the cursor as the current table.
#include "tables/cursor/table_object.h"

#include <atomic>

#include "program/program.h"
#include "vm/objects/member_part.h"
#include "services/file.h"
#include "tables/cursor/table_context.h"
#include "tarvokit/runtime_error.h"
#include "vm/interpreter.h"
#include "vm/table_host.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// The virtual machine's reads of fields: the number of a name (-1 when the
// table has no field of that name), and a field by number.
class CursorFields final : public TableHost {
public:
    int field_number(Table_Object* table, uint32_t symbol) override {
        return table->get_field_by_symbol_id(symbol);
    }
    void field_by_index(VmStack*, Table_Object* table, uint16_t field, Variant* out) override {
        table->get_value(field, out);
    }
};

}  // namespace

TableHost& table_engine_host() {
    static CursorFields fields;
    return fields;
}

namespace {
std::atomic<uint64_t> last_field_layout{0};
}  // namespace

Table_Object::Table_Object(Class* cls, int kind_) : Object(cls), kind(kind_) {
    field_layout_.cursor = this;
    field_layout_.read = [](Table_Object* cursor, uint16_t field, Variant* out) {
        cursor->get_value(field, out);
    };
    renew_field_layout();
}

void Table_Object::renew_field_layout() noexcept {
    field_layout_.serial = last_field_layout.fetch_add(1, std::memory_order_relaxed) + 1;
    for (FieldMemo& memo : field_memo_) memo = FieldMemo{};
}

Table_Object::~Table_Object() {
    delete filter_;
    delete for_;
    delete while_;
}

int64_t Table_Object::file_length() {
    File const* file = get_file();
    return file != nullptr ? const_cast<File*>(file)->size() : 0;
}

// ---- structure slots a kind of table may not offer ----

namespace {
[[noreturn]] void raise_read_only(Table_Object* t) {
    File const* file = t->get_file();
    if (file == nullptr) throw RuntimeError(error_file_read_only);
    throw RuntimeError(error_file_read_only, file->name);
}
}  // namespace

void Table_Object::add_column(VmStack*, DataSession_Object*, fielddef_st const*) { raise_read_only(this); }
void Table_Object::drop_column(VmStack*, DataSession_Object*, String const&) { raise_read_only(this); }
void Table_Object::drop_all_indizes(VmStack*) { raise_read_only(this); }
void Table_Object::drop_index(VmStack*, String const&) { raise_read_only(this); }
void Table_Object::pack(VmStack*, DataSession_Object*) { raise_read_only(this); }
void Table_Object::zap(VmStack*, DataSession_Object*) { raise_read_only(this); }
void Table_Object::reindex(VmStack*) { raise_read_only(this); }

int64_t Table_Object::get_idx_leaf_offset() {
    throw RuntimeError(error_feature_not_available, String("get index leaf node offset"));
}

// ---- fields by name ----

void Table_Object::check_field(size_t field) {
    if (field >= cnt_fields()) throw RuntimeError(error_invalid_argument);
}

int Table_Object::get_field_by_symbol_id(unsigned symbol) const {
    FieldMemo& memo = field_memo_[symbol % field_memo_size];
    if (memo.symbol == symbol) return memo.field;
    auto it = fields_by_symbol_.find(symbol);
    int field = it != fields_by_symbol_.end() ? it->second : -1;
    memo = FieldMemo{symbol, field};
    return field;
}

unsigned Table_Object::get_symbol_id_by_field(size_t field) const {
    auto it = symbols_by_field_.find(field);
    return it != symbols_by_field_.end() ? it->second : 0;
}

void Table_Object::virtual_access(VmStack* stack, unsigned symbol, size_t, Variant* result) {
    int field = get_field_by_symbol_id(symbol);
    if (field < 0) throw RuntimeError(error_property_not_found, vm_symbol_name(stack, symbol));
    get_value(static_cast<unsigned short>(field), result);
}

void Table_Object::virtual_assign(VmStack* stack, unsigned symbol, size_t argc) {
    if (argc > 1) throw RuntimeError(error_invalid_argument);
    // alias.field = value is a REPLACE of one field (a read-only table
    // refuses it at the commit).
    replace_field(stack, symbol, member_argument(stack, argc, 1));
}

void Table_Object::set_field(unsigned short field, Variant const* value) {
    switch (value->type) {
    case type_false: return set_field_bool(field, false);
    case type_true: return set_field_bool(field, true);
    case type_null: return set_field_null(field);
    case type_integer: return set_field_integer(field, value->i);
    case type_numeric: return set_field_numeric(field, value->n);
    case type_money: return set_field_money(field, value->y);
    case type_date: return set_field_date(field, value->d);
    case type_datetime: return set_field_datetime(field, value->t);
    case type_string: return set_field_string(field, value->string());
    case type_pointer: return set_field(field, value->pointer_target());
    case type_object:
    case type_array: throw RuntimeError(error_invalid_argument);
    default: throw RuntimeError(error_feature_not_available);
    }
}

void Table_Object::replace_field(VmStack* stack, unsigned symbol, Variant const* value) {
    int field = get_field_by_symbol_id(symbol);
    if (field < 0) throw RuntimeError(error_variable_not_found, vm_symbol_name(stack, symbol));
    set_field(static_cast<unsigned short>(field), value);
    if (buffering_ == 1) update(stack);
}

void Table_Object::evaluate(VmStack* stack, Program const* program, Variant* result) {
    TableContext context(stack, this);
    Variant value;
    // A program that fails leaves its operands on the stack; they go with it.
    Memvar* entry = stack->esp;
    try {
        run_program_code(stack, program, &value);
    } catch (...) {
        stack->pop_to(entry);
        throw;
    }
    result->assign_move(value, stack);
}

}  // namespace tarvokit

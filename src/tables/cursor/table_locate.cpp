// LOCATE FOR, LOCATE FOR ... WHILE, CONTINUE and SET FILTER of a cursor.
//
// The FOR and WHILE programs stay until the next LOCATE, which is what
// CONTINUE repeats; a LOCATE without WHILE drops the WHILE of an earlier
// one. Texts compile inside a TableContext, so field names bind to this
// cursor; a text that fails to compile leaves the cursor without program.
#include <memory>

#include "codegen/build_input.h"
#include "codegen/program.h"
#include "tables/cursor/table_context.h"
#include "tables/cursor/table_object.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

namespace {

// .T. true, .F. and null false, anything else 1127.
bool logical_of(VmStack* stack, Variant& value) {
    if (value.type == type_true) return true;
    if (value.type == type_false || value.type == type_null) return false;
    value.release(stack);
    throw RuntimeError(error_for_while_not_logical);
}

void replace_program(Program const*& slot, Program const* program) {
    delete slot;
    slot = program;
}

}  // namespace

void Table_Object::search_for(VmStack* stack) {
    found = false;
    while (!eof()) {
        Variant value;
        evaluate(stack, for_, &value);
        if (logical_of(stack, value)) {
            found = true;
            return;
        }
        movenext(stack, 1);
    }
}

void Table_Object::search_for_while(VmStack* stack) {
    found = false;
    while (!eof()) {
        Variant condition;
        evaluate(stack, while_, &condition);
        if (!logical_of(stack, condition)) return;
        Variant value;
        evaluate(stack, for_, &value);
        if (logical_of(stack, value)) {
            found = true;
            return;
        }
        movenext(stack, 1);
    }
}

void Table_Object::locate_for(VmStack* stack, String const& for_text, bool rest) {
    replace_program(for_, nullptr);
    replace_program(while_, nullptr);
    {
        TableContext context(stack, this);
        compile_expression(stack, for_text, &for_);
    }
    if (!rest) movefirst(stack);
    search_for(stack);
}

void Table_Object::locate_for_while(VmStack* stack, String const& for_text,
                                    String const& while_text) {
    replace_program(for_, nullptr);
    replace_program(while_, nullptr);
    TableContext context(stack, this);
    compile_expression(stack, for_text, &for_);
    compile_expression(stack, while_text, &while_);
    search_for_while(stack);
}

void Table_Object::locate_continue(VmStack* stack) {
    if (eof()) throw RuntimeError(error_end_of_file);
    movenext(stack, 1);
    if (for_ == nullptr) return;
    if (while_ != nullptr)
        search_for_while(stack);
    else
        search_for(stack);
}

void Table_Object::set_filter_to(VmStack* stack, String const& text) {
    replace_program(filter_, nullptr);
    TableContext context(stack, this);
    compile_expression(stack, text, &filter_);
}

void Table_Object::set_filter_to() { replace_program(filter_, nullptr); }

}  // namespace tarvokit

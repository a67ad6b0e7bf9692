// TableContext: the scope inside which a cursor's expressions compile and
// run (filter, LOCATE, index keys, GO, tag selection and opening).
//
// While it lives the cursor is the stack's table override, against which
// field names resolve first, and the stack is the thread's current stack, so
// that callbacks deep inside the engine find the stack that evaluates. It
// saves the current data session (by id) and its work area, and puts them
// back at the end when that session still exists; a session destroyed
// during the evaluation is simply not restored.
#pragma once

#include <cstdint>

namespace tarvokit {

class SessionCore;
class Table_Object;
class VmStack;

// The thread's current stack (TableContext::current_stack). Initial-exec
// TLS: one %fs-relative access, as a commit sets it around every change.
extern thread_local VmStack* evaluating_stack __attribute__((tls_model("initial-exec")));

class TableContext {
public:
    TableContext(VmStack* stack, Table_Object* table) noexcept;
    ~TableContext();
    TableContext(TableContext const&) = delete;
    TableContext& operator=(TableContext const&) = delete;

    // The stack of the innermost context on this thread, or null.
    static VmStack* current_stack() noexcept;

private:
    VmStack* stack_;
    Table_Object* saved_override_;
    VmStack* saved_evaluating_stack_;
    SessionCore* session_;
    int32_t session_id_;
    int area_;
};

// Makes a stack the thread's evaluating stack (TableContext::current_stack)
// for a scope and changes nothing else: around an engine call whose
// expressions run through the cursor's evaluate, which opens the full
// context itself, and only when one runs (a commit of a table whose tags
// are all on plain fields runs none).
class EvaluatingStack {
public:
    explicit EvaluatingStack(VmStack* stack) noexcept : saved_(evaluating_stack) {
        evaluating_stack = stack;
    }
    ~EvaluatingStack() { evaluating_stack = saved_; }
    EvaluatingStack(EvaluatingStack const&) = delete;
    EvaluatingStack& operator=(EvaluatingStack const&) = delete;

private:
    VmStack* saved_;
};

}  // namespace tarvokit

// What every exported function answers for a pointer it cannot use: a null
// one it would read or write through raises RuntimeError 11 (those that
// return a status return 11), a table handle it never issued, or whose
// table was closed or whose runtime was released, raises 11 too, and the
// functions that release something ignore null. A last test reads the
// public headers and fails for an exported function with a pointer
// argument that these tables leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tarvokit/string_path.h"
#include "tarvokit/tarvokit.h"
#include "support/source_paths.h"

namespace {

using namespace tarvokit;
namespace fs = std::filesystem;

// Both overrides drop their text, so what the calls under test print stays out of the test output.
// The fixture keeps one for its own runtime, and its constructor a second, local one for the
// runtime it releases.
class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

// The number of the RuntimeError the call raised; 0 when it raised none.
int error_of(std::function<void()> const& call) {
    // Only RuntimeError is turned into a number. An exception of another type passes through and
    // fails the test instead of being compared as an answer.
    try {
        call();
    } catch (RuntimeError const& e) {
        return e.number;
    }
    // Zero doubles as the expected answer of rows whose call must be accepted or ignored, such as
    // releasing null.
    return 0;
}

// The defaults stand for arguments left out: field(Y, "cash") hands make_fielddef width 0 and
// decimals -1, while field(N, "num", 5, 0) gives a width of 5 and 0 decimals.
fielddef_st field(int code, char const* name, uint64_t width = 0, int64_t decimals = -1) {
    return make_fielddef(code, name, width, decimals);
}

// Type codes for the three columns of the test table. The enum is unscoped so that they convert to
// the int parameter of field() without a cast.
enum { C = 2, N = 11, Y = 4 };

// One call with a pointer it cannot use, and its answer: the error raised
// or the status returned.
struct Case {
    // Must be spelled exactly as in the public header, operators included ("operator<<"), because
    // the last test compares it with the names it reads there.
    char const* function;
    // Names the bad argument in a failure message; nothing is decided by it.
    char const* what;
    // Returns the status of a function that has one, or the number error_of caught for a function
    // that raises, so both kinds fit one table.
    std::function<int()> call;
    // Rows leave this at 11 unless the null is allowed; those give 0.
    int answer = 11;
};

// A call that raises its answer.
Case raises(char const* function, char const* what, std::function<void()> call, int answer = 11) {
    // The callable is captured by copy, because the row is run long after this function's
    // parameter is gone. An answer of 0 means that the call must raise nothing.
    return {function, what, [call] { return error_of(call); }, answer};
}

// A function of a table handle, called with the handle given.
struct HandleCase {
    char const* function;
    // The handle is a parameter rather than a capture, so that one row can be tried with each of
    // the bad handles in turn.
    std::function<void(void*)> call;
};

// Googletest builds a new fixture for each test, so each starts with its own runtime and
// directory, an open table t standing on its only record, and two handles that have stopped naming
// a table. Changes one test makes to the table are not seen by the next.
struct ExportedArguments : ::testing::Test {
    ExportedArguments() : rt(CreateRuntime(&screen)) {
        GetMainStack(rt, &stack);
        char pattern[] = "/tmp/tvk-exported-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        dir = mkdtemp(pattern);
        opts.codepage = 1252;
        // The members are char*, hence the casts. The text is still a literal, so nothing may
        // write through these pointers.
        tag.name = const_cast<char*>("name");
        tag.key_expression = const_cast<char*>("name");
        // Copied only after tag is filled in, so that each copy lacks exactly one of the two
        // strings and a refusal can be traced to it.
        unnamed = keyless = tag;
        unnamed.name = nullptr;
        keyless.key_expression = nullptr;
        t = CreateTable(stack, path("people.dbf"), &opts, defs.data(), defs.size(), &tag, 1);
        // Appends one record holding "abc" and writes it out with TableUpdate. The tests later
        // count on a RecordCount of 1 and on this text.
        BeginAppendRecord(t, 0);
        SetFieldText(t, 0, "abc", 3, nullptr);
        TableUpdate(stack, t, 0);
        // With the tag selected and the first record current, the index key and field calls have
        // something to work on, so a refusal in the pointer rows comes from the pointer and not
        // from a missing index or record.
        SelectIndex(stack, t, 0);
        GotoTop(stack, t);
        // This smaller table uses only the first entry of defs and no tag. Its handle keeps its
        // old value after CloseTable, which makes it the "closed" one, and its file stays behind
        // for the second runtime to open.
        closed = CreateTable(stack, path("other.dbf"), &opts, defs.data(), 1, nullptr, 0);
        CloseTable(stack, closed);
        // Declared before the second runtime is created and still in scope when that runtime is
        // released, so the runtime never outlives its screen.
        QuietScreen other_screen;
        Runtime* other = CreateRuntime(&other_screen);
        VmStack* other_stack = nullptr;
        GetMainStack(other, &other_stack);
        // The table is deliberately still open when its runtime is released: the handle was never
        // closed, yet the runtime behind it is gone. That is a different case from closed.
        released = OpenTable(other_stack, path("other.dbf"));
        ReleaseRuntime(other);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before FileToString reads it.
        std::ofstream(dir + "/text.txt") << "abc";
    }
    // The order matters: value is released while stack still belongs to a live runtime, then the
    // runtime goes, and only then the files. The last test leaves t open, so ReleaseRuntime also
    // has to cope with an open table before its directory is removed.
    ~ExportedArguments() override {
        ReleaseVar(stack, &value);
        ReleaseRuntime(rt);
        fs::remove_all(dir);
    }

    // Puts every table file under the temporary directory, so that remove_all in the destructor
    // clears them, including one that a call wrongly created.
    String path(char const* name) const { return String((dir + "/" + name).c_str()); }

    // Calls with null pointers, each with its answer.
    std::vector<Case> pointer_cases();
    // Every function taking a table handle.
    std::vector<HandleCase> handle_cases();

    // Must stay above rt: members are initialised in declaration order, and the initialiser of rt
    // hands this object to CreateRuntime.
    QuietScreen screen;
    Runtime* rt;
    // Obtained from rt and not released separately; it must not be used after ReleaseRuntime(rt).
    VmStack* stack = nullptr;
    std::string dir;
    createopts_st opts{};
    // The rows refer to these fields by position: 0 is name, 1 is num, 2 is cash. Moving one
    // changes which field the numeric and money calls reach, and the width of 10 is the length
    // expected of keys and texts below.
    std::vector<fielddef_st> defs = {field(C, "name", 10), field(N, "num", 5, 0), field(Y, "cash")};
    indexdef_st tag{}, unnamed{}, keyless{};  // the last two lack their name, their key
    void* t = nullptr;
    void* closed = nullptr;
    void* released = nullptr;

    // Arguments the calls share.
    char buffer[64] = {};
    // 32 bytes is the size of a SHA-256 digest.
    unsigned char digest[32] = {};
    // The size calls read length as the room in the buffer and write back the size, so a row that
    // depends on it sets it just before its call. part only gives date parts and character counts
    // somewhere to go; its value is not looked at.
    size_t length = sizeof buffer, part = 0;
    // Shared by many rows and changed by some of them, so a row that needs a particular content
    // puts it there itself.
    Variant value;
    Array* array = nullptr;
    LockState lock{};
    String name{"x"};
    std::istringstream input{"abc"};
    bool is_null = false;
    // The rows pass the address of this pointer, as a valid place for the charset to be returned,
    // and not its null value.
    Charset const* no_charset = nullptr;
    // Its address makes a control pointer that is itself valid and points to a null block, which
    // is a separate case from a null control pointer.
    object_ctl_st* no_block = nullptr;
    // A typed null selects an overload by its static type, which a bare nullptr cannot do where
    // overloads take different pointer types.
    VmStack* no_stack = nullptr;
    void* no_table = nullptr;
    Runtime* no_runtime = nullptr;
    Screen* no_screen = nullptr;
};

// Building the rows calls none of the functions under test; each call happens when its row is run.
// The lambdas capture this, so the rows are usable only while the fixture lives.
std::vector<Case> ExportedArguments::pointer_cases() {
    // Makes a CreateTable call in which the row chooses the tags, their count, the fields and the
    // stack. A null tags with count 0 just means no tags; with count 1 it promises a tag that is
    // not there. All these calls aim at n.dbf, which the test then expects not to exist.
    auto create = [this](indexdef_st* tags, size_t count, fielddef_st* fields, VmStack* s) {
        // The arguments are captured by value, since the parameters of create are gone by the time
        // the row runs. Capturing them by reference would leave the call reading dead variables.
        return [=, this] { CreateTable(s, path("n.dbf"), &opts, fields, 1, tags, count); };
    };
    // A null that comes with a length is mostly given a length above zero, because several
    // functions accept null for an empty run. SeekRawKey is the exception: its null key is refused
    // even with length 0.
    return {
        // tables.h: the stack, out-parameters, runs of bytes with a length,
        // a tag's name and key.
        raises("OpenTable", "stack", [this] { OpenTable(no_stack, path("people.dbf")); }),
        raises("CreateTable", "stack", create(nullptr, 0, defs.data(), no_stack)),
        raises("CreateTable", "fields", create(nullptr, 0, nullptr, stack)),
        raises("CreateTable", "tags", create(nullptr, 1, defs.data(), stack)),
        raises("CreateTable", "options",
               [this] { CreateTable(stack, path("n.dbf"), nullptr, defs.data(), 1, nullptr, 0); }),
        raises("CreateTable", "tag name", create(&unnamed, 1, defs.data(), stack)),
        raises("CreateTable", "tag key", create(&keyless, 1, defs.data(), stack)),
        raises("CloseTable", "stack", [this] { CloseTable(no_stack, t); }),
        raises("ClearScope", "stack", [this] { ClearScope(no_stack, t); }),
        raises("DropTable", "stack", [this] { DropTable(no_stack, path("n.dbf")); }),
        raises("RenameTable", "stack",
               [this] { RenameTable(no_stack, path("n.dbf"), path("m.dbf")); }),
        raises("SetDeleted", "stack", [this] { SetDeleted(no_stack, true); }),
        raises("GotoTop", "stack", [this] { GotoTop(no_stack, t); }),
        raises("GotoBottom", "stack", [this] { GotoBottom(no_stack, t); }),
        raises("GotoRecord", "stack", [this] { GotoRecord(no_stack, t, 1); }),
        raises("Skip", "stack", [this] { Skip(no_stack, t, skip_forward, 1); }),
        raises("SeekRawKey", "stack",
               [this] { SeekRawKey(no_stack, t, "abc", 3, seek_exact, seek_forward, false); }),
        raises("SeekRawKey", "key",
               [this] { SeekRawKey(stack, t, nullptr, 0, seek_exact, seek_forward, false); }),
        raises("SetScope", "key",
               [this] { SetScope(stack, t, nullptr, 3, seek_forward, seek_exact); }),
        raises("SetScope", "stack",
               [this] { SetScope(no_stack, t, "a", 1, seek_forward, seek_exact); }),
        raises("SelectIndex", "stack", [this] { SelectIndex(no_stack, t, 0); }),
        raises("GetIndexKey", "length", [this] { GetIndexKey(t, buffer, nullptr); }),
        raises("GetIndexKey", "buffer",
               [this] {
                   // The length must not be 0 here: with no room claimed, a null buffer is a
                   // legitimate way to ask for the key's length, as EmptyRunsOfBytesMayBeNull
                   // shows. Claiming 4 bytes makes the null an error.
                   length = 4;
                   GetIndexKey(t, nullptr, &length);
               }),
        raises("EvalIndexKey", "stack",
               [this] {
                   // The row before set length to 4. The full capacity is restored so that the
                   // stack is the only unusable argument.
                   length = sizeof buffer;
                   EvalIndexKey(no_stack, t, buffer, &length);
               }),
        raises("EvalIndexKey", "length", [this] { EvalIndexKey(stack, t, buffer, nullptr); }),
        raises("GetFieldInfo", "out", [this] { GetFieldInfo(t, 0, nullptr); }),
        raises("GetFieldVariant", "out", [this] { GetFieldVariant(t, 0, nullptr); }),
        raises("GetFieldDateYMD", "month",
               [this] { GetFieldDateYMD(t, 0, &part, nullptr, &part, nullptr); }),
        raises("GetFieldDateTimeYMDHIS", "second",
               [this] {
                   // Five of the parts share one variable because their values do not matter; the
                   // sixth, the second, is the null under test.
                   GetFieldDateTimeYMDHIS(t, 0, &part, &part, &part, &part, &part, nullptr,
                                          nullptr);
               }),
        raises("GetFieldText", "length", [this] { GetFieldText(t, 0, buffer, nullptr, nullptr); }),
        raises("GetFieldText", "buffer",
               [this] {
                   // Claims room for the 10 characters of field 0, so the function would have to
                   // write through the null buffer.
                   length = 10;
                   GetFieldText(t, 0, nullptr, &length, nullptr);
               }),
        raises("GetFieldMoneyString", "length",
               [this] { GetFieldMoneyString(t, 2, buffer, nullptr); }),
        raises("GetFieldBinary", "buffer",
               [this] {
                   length = 10;
                   GetFieldBinary(t, 0, nullptr, &length);
               }),
        raises("GetFieldBinary", "length", [this] { GetFieldBinary(t, 0, buffer, nullptr); }),
        raises("SetFieldText", "text", [this] { SetFieldText(t, 0, nullptr, 3, nullptr); }),
        raises("SetFieldBinary", "bytes", [this] { SetFieldBinary(t, 0, nullptr, 3); }),
        raises("SetFieldMoneyString", "text", [this] { SetFieldMoneyString(t, 2, nullptr, 2); }),
        raises("TableUpdate", "stack", [this] { TableUpdate(no_stack, t, 0); }),
        raises("LockCurrentRecord", "stack", [this] { LockCurrentRecord(no_stack, t, lock); }),
        raises(
            "FreeIndexInfo", "null is ignored", [] { FreeIndexInfo(nullptr); }, 0),

        // entry.h, runtime.h, shell.h, syntax.h.
        raises("CreateRuntime", "screen", [] { CreateRuntime(nullptr); }),
        raises(
            "ReleaseRuntime", "null is ignored", [] { ReleaseRuntime(nullptr); }, 0),
        raises("FindFile", "runtime",
               [this] {
                   String found;
                   FindFile(no_runtime, name, found, false, false);
               }),
        {"CreateStack", "out", [this] { return CreateStack(rt, 16, nullptr); }},
        {"CreateStack", "runtime",
         [this] {
             // Left unset on purpose: the row looks at the returned status and never reads s.
             VmStack* s;
             return CreateStack(no_runtime, 16, &s);
         }},
        {"GetMainStack", "out", [this] { return GetMainStack(rt, nullptr); }},
        {"GetMainStack", "runtime",
         [this] {
             VmStack* s;
             return GetMainStack(no_runtime, &s);
         }},
        {"ReleaseStack", "null is ignored", [] { return ReleaseStack(nullptr); }, 0},
        raises("RunCommand", "runtime", [this] { RunCommand(no_runtime, String("? 1")); }),
        raises("RunScript", "runtime", [this] { RunScript(no_runtime, String("? 1")); }),
        raises("RunProgram", "runtime", [this] { RunProgram(no_runtime, String("x.prg")); }),
        {"RunProgramFile", "runtime",
         [this] { return RunProgramFile(no_runtime, String("x.prg")); }},
        raises("SetRuntimeAsserts", "runtime", [this] { SetRuntimeAsserts(no_runtime, true); }),
        {"AllocArgsW", "out", [] { return AllocArgsW(nullptr, 0, nullptr); }},
        {"AllocArgsW", "argument",
         [] {
             // The array itself is valid and the count of 2 is right, but the second entry is
             // null. The call therefore has to check the entries and not just the array pointer.
             wchar_t const* args[] = {L"a", nullptr};
             char** out;
             return AllocArgsW(args, 2, &out);
         }},
        {"FreeArgsW", "null is ignored", [] { return FreeArgsW(nullptr); }, 0},
        {"CollectPrintSysinfo", "runtime", [this] { return CollectPrintSysinfo(no_runtime); }},
        raises("GetClass", "stack", [this] { GetClass(no_stack, &name); }),
        raises("GetClass", "name", [this] { GetClass(stack, nullptr); }),
        raises("GetRuntime", "stack", [this] { GetRuntime(no_stack); }),
        {"RunTarsh", "runtime", [this] { return RunTarsh(no_runtime); }},
        {"RunInteractiveShell", "runtime", [this] { return RunInteractiveShell(no_runtime); }},
        {"SyntaxClassifyString", "counts",
         [this] {
             // The text and the handle's place are usable; only the three counters are null.
             int64_t h;
             return SyntaxClassifyString(rt, "x = 1", 5, nullptr, &h, nullptr, nullptr, nullptr);
         }},
        {"SyntaxClassifyString", "text",
         [] {
             // Here the outputs are all usable and the text is null with a length of 5, so the
             // text alone is at fault. The null runtime is not the reason: the row for a handle
             // fetched already classifies with one and expects to succeed.
             int64_t h;
             unsigned a, b, c;
             return SyntaxClassifyString(nullptr, nullptr, 5, nullptr, &h, &a, &b, &c);
         }},
        {"SyntaxFetchClassifications", "handle 0",
         [] { return SyntaxFetchClassifications(0, nullptr, nullptr, nullptr); }},
        {"SyntaxFetchClassifications", "a handle never issued",
         [this] {
             // The number is the address of live, readable memory, so treating it as a pointer
             // might go unnoticed. Only checking it against the handles issued gives 11.
             return SyntaxFetchClassifications(reinterpret_cast<int64_t>(&value), nullptr, nullptr,
                                               nullptr);
         }},
        {"SyntaxFetchClassifications", "a handle fetched already",
         [] {
             int64_t h;
             unsigned a, b, c;
             // An empty text still yields a handle that can be fetched, and a null runtime is
             // accepted.
             SyntaxClassifyString(nullptr, "", 0, nullptr, &h, &a, &b, &c);
             int first = SyntaxFetchClassifications(h, nullptr, nullptr, nullptr);
             // The first fetch must succeed and use up the handle, so that the second is refused.
             // If the first fails, its status is negated: a first answer of 11 becomes -11 and
             // cannot pass for the expected 11.
             return first == 0 ? SyntaxFetchClassifications(h, nullptr, nullptr, nullptr) : -first;
         }},

        // screen.h, files.h.
        raises(
            "ReleaseScreen", "null is ignored", [] { ReleaseScreen(nullptr); }, 0),
        raises("PrintScreenUtf8", "screen", [this] { PrintScreenUtf8(no_screen, "x"); }),
        raises("PrintScreenUtf8", "text", [this] { PrintScreenUtf8(&screen, nullptr); }),
        {"SetInputCharset", "screen", [this] { return SetInputCharset(no_screen, "UTF-8"); }},
        {"SetInputCharset", "name", [this] { return SetInputCharset(&screen, nullptr); }},
        {"SetOutputCharset", "screen", [this] { return SetOutputCharset(no_screen, "UTF-8"); }},
        {"SetOutputCharset", "name", [this] { return SetOutputCharset(&screen, nullptr); }},
        raises("ReadCharsFromHandleWin", "buffer",
               [this] { ReadCharsFromHandleWin(-1, nullptr, 4, 1, &part, &no_charset); }),
        raises("ReadCharsFromHandleWin", "chars_read",
               [this] { ReadCharsFromHandleWin(-1, buffer, 4, 1, nullptr, &no_charset); }),
        raises("ReadCharsFromHandleWin", "charset",
               [this] { ReadCharsFromHandleWin(-1, buffer, 4, 1, &part, nullptr); }),
        raises("ReadCharsFromStream", "buffer",
               [this] { ReadCharsFromStream(input, nullptr, 4, 1, &part, nullptr); }),
        raises("ReadCharsFromStream", "chars_read",
               [this] { ReadCharsFromStream(input, buffer, 4, 1, nullptr, nullptr); }),
        raises(
            "FileToString", "null charset is binary",
            [this] { FileToString(path("text.txt"), nullptr, false); }, 0),

        // Errors, charsets, texts, digests, keys, traces.
        raises("GetLastError", "stack", [this] { GetLastError(no_stack); }),
        {"GetLastErrorMessage", "stack",
         [this] { return GetLastErrorMessage(no_stack, buffer, 64); }},
        {"GetLastErrorMessage", "buffer",
         [this] { return GetLastErrorMessage(stack, nullptr, 64); }},
        {"TranslateError", "buffer", [] { return TranslateError(11, nullptr, 64); }},
        {"TranslateError", "no buffer of size 0", [] { return TranslateError(11, nullptr, 0); }, 0},
        {"TranslateErrorEx", "buffer", [this] { return TranslateErrorEx(1, name, nullptr, 64); }},
        {"find_error_entry", "row", [] { return find_error_entry(11, nullptr); }},
        {"get_list_of_errors", "no table: the count alone",
         [] { return get_list_of_errors(nullptr) > 100 ? 0 : -1; }, 0},
        raises("GetCharsetCPID", "charset", [] { GetCharsetCPID(nullptr); }),
        raises("GetCharsetCSID", "charset", [] { GetCharsetCSID(nullptr); }),
        raises("operator<<", "text",
               [] {
                   StringBuilder b;
                   // The cast picks the overload for C strings, which a bare nullptr would not
                   // name clearly.
                   b << static_cast<char const*>(nullptr);
               }),
        raises("copy_bytes_checked", "destination",
               [] { copy_bytes_checked(nullptr, 4, "ab", 2); }),
        raises("copy_bytes_checked", "source",
               [this] { copy_bytes_checked(buffer, 4, nullptr, 2); }),
        raises("copy_cstring_checked", "source",
               [this] { copy_cstring_checked(buffer, 4, nullptr); }),
        raises("copy_cstring_checked", "destination",
               [] { copy_cstring_checked(nullptr, 4, "ab"); }),
        raises("string_from_path", "charset", [] { string_from_path(fs::path("/tmp"), nullptr); }),
        {"HashSHA1", "out",
         [] { return HashSHA1(reinterpret_cast<unsigned char const*>("abc"), 3, nullptr, 32); }},
        {"HashSHA256", "out",
         [] { return HashSHA256(reinterpret_cast<unsigned char const*>("abc"), 3, nullptr, 32); }},
        {"HashSHA256", "data", [this] { return HashSHA256(nullptr, 3, digest, 32); }},
        {"HashSHA256", "no data of no bytes", [this] { return HashSHA256(nullptr, 0, digest, 32); },
         0},
        raises("IncreaseRawKey", "key", [] { IncreaseRawKey(nullptr, 2); }),
        raises("ShrinkRawKey", "key", [] { ShrinkRawKey(nullptr, 2); }),
        {"trace_frame_push", "null frame is not linked",
         [] { return trace_frame_push(nullptr, "x") == nullptr ? 0 : -1; }, 0},
        {"trace_frame_pop", "null frame is ignored",
         [] {
             // The function returns nothing to check, so getting past it to the 0 is the whole
             // test.
             trace_frame_pop(nullptr);
             return 0;
         },
         0},

        // object.h.
        raises("CreateObject", "stack",
               [this] { CreateObject(no_stack, String("custom"), nullptr, 0); }),
        raises("try_add_object_reference", "control", [] { try_add_object_reference(nullptr); }),
        raises("try_add_object_reference", "no block",
               [this] { try_add_object_reference(&no_block); }),
        raises("release_added_object_reference", "control",
               [this] { release_added_object_reference(nullptr, nullptr, stack); }),

        // value_interface.h, variant.h.
        raises("Param", "stack", [this] { Param(no_stack, 1); }),
        raises("Pointer", "stack", [this] { Pointer(no_stack, 1); }),
        raises("ReleaseVar", "value", [this] { ReleaseVar(stack, nullptr); }),
        raises("VarGetInt32", "value", [] { VarGetInt32(nullptr); }),
        raises("VarGetInt", "value", [] { VarGetInt(nullptr); }),
        raises("VarGetInt64", "value", [] { VarGetInt64(nullptr); }),
        raises("VarGetString", "value", [] { VarGetString(nullptr); }),
        raises("VarReadString", "size",
               [this] {
                   // Clears what earlier rows left and stores a string, so that the call has a
                   // text whose size it must report and the null size is the only thing wrong.
                   ReleaseVar(stack, &value);
                   value.set(String("ab"));
                   VarReadString(&value, nullptr);
               }),
        raises("VarReadString", "value", [this] { VarReadString(nullptr, &length); }),
        raises("VarWriteString", "size",
               [this] {
                   ReleaseVar(stack, &value);
                   value.set(String("ab"));
                   VarWriteString(&value, nullptr);
               }),
        raises("VarGetArray", "value", [] { VarGetArray(static_cast<Variant*>(nullptr)); }),
        raises("VarGetArray", "const value",
               [] { VarGetArray(static_cast<Variant const*>(nullptr)); }),
        raises("VarSetNull", "value", [] { VarSetNull(nullptr); }),
        raises("VarSetTrue", "value", [] { VarSetTrue(nullptr); }),
        raises("VarSetFalse", "value", [] { VarSetFalse(nullptr); }),
        raises("VarSetBool", "value", [] { VarSetBool(nullptr, true); }),
        raises("VarSetInt", "value", [] { VarSetInt(nullptr, 1); }),
        raises("VarSetDouble", "value", [] { VarSetDouble(nullptr, 1.5); }),
        raises("VarSetString", "value", [this] { VarSetString(nullptr, name); }),
        raises("VarSetUtf8", "text", [this] { VarSetUtf8(&value, nullptr); }),
        raises("VarSetUtf8Len", "bytes", [this] { VarSetUtf8Len(&value, nullptr, 2); }),
        raises("VarSetVariant", "target", [this] { VarSetVariant(nullptr, &value); }),
        raises("VarSetVariant", "value", [this] { VarSetVariant(&value, nullptr); }),
        raises("VarDimArray", "value", [this] { VarDimArray(stack, nullptr, 2); }),
        raises("VarDimArray", "stack", [this] { VarDimArray(no_stack, &value, 2, 2); }),
        raises("ArrayNumElements", "array", [] { ArrayNumElements(nullptr); }),
        raises("ArrayNumColumns", "array", [] { ArrayNumColumns(nullptr); }),
        raises("ArrayNumRows", "array", [] { ArrayNumRows(nullptr); }),
        raises("ReadArrayItem", "array", [] { ReadArrayItem(nullptr, 1, 1); }),
        raises("ReadArrayItem", "array of a stack", [this] { ReadArrayItem(stack, nullptr, 1); }),
        raises("WriteArrayItem", "array", [this] { WriteArrayItem(stack, nullptr, 1, 1); }),
        raises("WriteArrayItem", "stack",
               [this] { WriteArrayItem(no_stack, VarDimArray(stack, &value, 2), 1, 0); }),
        raises("variant_cmp", "left", [this] { variant_cmp(nullptr, &value, &is_null, stack); }),
        raises("variant_cmp", "is_null", [this] { variant_cmp(&value, &value, nullptr, nullptr); }),
    };
}

// Apart from the handle, the arguments point at usable memory. The field numbers do not always
// suit the function (the date and logical calls get the text field 0), so 11 has to come from the
// handle check before the field is considered. GetIndexInfo's result goes straight to
// FreeIndexInfo, so a handle wrongly accepted would not leak it.
std::vector<HandleCase> ExportedArguments::handle_cases() {
    return {
        {"CloseTable", [this](void* h) { CloseTable(stack, h); }},
        {"GotoTop", [this](void* h) { GotoTop(stack, h); }},
        {"GotoBottom", [this](void* h) { GotoBottom(stack, h); }},
        {"GotoRecord", [this](void* h) { GotoRecord(stack, h, 1); }},
        {"GotoEof", [](void* h) { GotoEof(h); }},
        {"Skip", [this](void* h) { Skip(stack, h, skip_forward, 1); }},
        {"Bof", [](void* h) { Bof(h); }},
        {"Eof", [](void* h) { Eof(h); }},
        {"RecordNumber", [](void* h) { RecordNumber(h); }},
        {"RecordCount", [](void* h) { RecordCount(h); }},
        {"IsRecordDeleted", [](void* h) { IsRecordDeleted(h); }},
        {"SeekRawKey",
         [this](void* h) { SeekRawKey(stack, h, "abc", 3, seek_exact, seek_forward, false); }},
        {"SetScope", [this](void* h) { SetScope(stack, h, "a", 1, seek_forward, seek_exact); }},
        {"ClearScope", [this](void* h) { ClearScope(stack, h); }},
        {"GetIndexCount", [](void* h) { GetIndexCount(h); }},
        {"GetIndexInfo", [](void* h) { FreeIndexInfo(GetIndexInfo(h, 0)); }},
        {"SelectIndex", [this](void* h) { SelectIndex(stack, h, 0); }},
        {"UnselectIndex", [](void* h) { UnselectIndex(h); }},
        {"GetIndexKey",
         [this](void* h) {
             // Set inside the call because each row runs once for each bad handle, and a call may
             // have changed length in between. The other rows with a buffer do the same.
             length = sizeof buffer;
             GetIndexKey(h, buffer, &length);
         }},
        {"EvalIndexKey",
         [this](void* h) {
             length = sizeof buffer;
             EvalIndexKey(stack, h, buffer, &length);
         }},
        {"GetIndexPos", [](void* h) { GetIndexPos(h); }},
        {"GetFieldCount", [](void* h) { GetFieldCount(h); }},
        {"GetFieldNum", [this](void* h) { GetFieldNum(h, name); }},
        {"GetFieldInfo",
         [](void* h) {
             fielddef_st def{};
             GetFieldInfo(h, 0, &def);
         }},
        {"GetAutoIncStep", [](void* h) { GetAutoIncStep(h, 0); }},
        {"GetNextAutoInc", [](void* h) { GetNextAutoInc(h, 0); }},
        {"GetTableCharset", [](void* h) { GetTableCharset(h); }},
        {"GetTableFileSize", [](void* h) { GetTableFileSize(h); }},
        {"TableCreateTime", [](void* h) { TableCreateTime(h); }},
        {"TableLastModified", [](void* h) { TableLastModified(h); }},
        {"GetFieldVariant",
         [](void* h) {
             Variant v;
             GetFieldVariant(h, 0, &v);
         }},
        {"IsFieldNull", [](void* h) { IsFieldNull(h, 0); }},
        {"GetFieldLogical", [](void* h) { GetFieldLogical(h, 0); }},
        {"GetFieldInt32", [](void* h) { GetFieldInt32(h, 1); }},
        {"GetFieldDouble", [](void* h) { GetFieldDouble(h, 1); }},
        {"GetFieldDateYMD",
         [this](void* h) { GetFieldDateYMD(h, 0, &part, &part, &part, nullptr); }},
        {"GetFieldDateTimeYMDHIS",
         [this](void* h) {
             // All six parts have a place to go, unlike in the pointer row, so only the handle can
             // be refused.
             GetFieldDateTimeYMDHIS(h, 0, &part, &part, &part, &part, &part, &part, nullptr);
         }},
        {"GetFieldText",
         [this](void* h) {
             length = sizeof buffer;
             GetFieldText(h, 0, buffer, &length, nullptr);
         }},
        {"GetFieldMoneyString",
         [this](void* h) {
             length = sizeof buffer;
             GetFieldMoneyString(h, 2, buffer, &length);
         }},
        {"GetFieldBinary",
         [this](void* h) {
             length = sizeof buffer;
             GetFieldBinary(h, 0, buffer, &length);
         }},
        {"GetMemoSize", [](void* h) { GetMemoSize(h, 0); }},
        {"SetFieldNull", [](void* h) { SetFieldNull(h, 0); }},
        {"SetFieldLogical", [](void* h) { SetFieldLogical(h, 0, true); }},
        {"SetFieldInt32", [](void* h) { SetFieldInt32(h, 1, 1); }},
        {"SetFieldDouble", [](void* h) { SetFieldDouble(h, 1, 1.5); }},
        {"SetFieldMoneyString", [](void* h) { SetFieldMoneyString(h, 2, "1.5", 3); }},
        {"SetFieldText", [](void* h) { SetFieldText(h, 0, "x", 1, nullptr); }},
        {"SetFieldBinary", [](void* h) { SetFieldBinary(h, 0, "x", 1); }},
        {"SetFieldDateYMD", [](void* h) { SetFieldDateYMD(h, 0, 2001, 1, 1, false); }},
        {"SetFieldDateTimeYMDHIS",
         [](void* h) { SetFieldDateTimeYMDHIS(h, 0, 2001, 1, 1, 0, 0, 0); }},
        {"SetFieldReadonly", [](void* h) { SetFieldReadonly(h, 0, true); }},
        {"BeginAppendRecord", [](void* h) { BeginAppendRecord(h, 0); }},
        {"DeleteRecord", [](void* h) { DeleteRecord(h); }},
        {"TableUpdate", [this](void* h) { TableUpdate(stack, h, 0); }},
        {"TableRevert", [](void* h) { TableRevert(h, 0); }},
        {"LockCurrentRecord", [this](void* h) { LockCurrentRecord(stack, h, lock); }},
        {"IsCurrentRecordLocked", [](void* h) { IsCurrentRecordLocked(h); }},
        {"UnlockCurrentRecord", [](void* h) { UnlockCurrentRecord(h); }},
        {"UnlockAll", [](void* h) { UnlockAll(h); }},
    };
}

// Runs the rows in table order on one fixture. EXPECT rather than ASSERT lets the remaining rows
// run after a wrong answer, and the message names the function and the argument.
TEST_F(ExportedArguments, NullPointersAreRefusedWith11AndNullsToReleaseAreIgnored) {
    for (Case const& c : pointer_cases())
        EXPECT_EQ(c.call(), c.answer) << c.function << " (" << c.what << ")";
    // Refused calls made nothing and left the open table as it was.
    EXPECT_FALSE(fs::exists(dir + "/n.dbf"));
    // The fixture left t on its only record. Had the refused Skip by 1 gone through, the table
    // would now stand past that record and Eof would be true.
    EXPECT_FALSE(Eof(t));
    EXPECT_EQ(RecordCount(t), 1u);
    // Also shows that the handle survived the refused CloseTable, since a handle that no longer
    // named a table would raise 11 here and fail the test.
    CloseTable(stack, t);
}

// Empty runs of bytes may be null; an empty key buffer still learns the
// key's length.
TEST_F(ExportedArguments, EmptyRunsOfBytesMayBeNull) {
    // Zero says there is no room, which is what allows the null buffer in the next call.
    length = 0;
    GetIndexKey(t, nullptr, &length);
    // The tag's key is the field name, 10 characters wide, so that is the length written back.
    EXPECT_EQ(length, 10u);
    // Stores an empty value over "abc"; null is accepted because no byte has to be read.
    SetFieldBinary(t, 0, nullptr, 0);
    TableUpdate(stack, t, 0);
    // length still holds the 10 from GetIndexKey, so the real capacity of 64 is restored before
    // reading.
    length = sizeof buffer;
    GetFieldBinary(t, 0, buffer, &length);
    // The field has a fixed width of 10, so an empty value reads back as ten blanks. Any remnant
    // of "abc" would mean that the empty run was ignored.
    EXPECT_EQ(std::string(buffer, length), std::string(10, ' '));
    // A null text of length 0 is not what is refused here; the null handle and counters still are.
    EXPECT_EQ(
        SyntaxClassifyString(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), 11);
    CloseTable(stack, t);
}

// Null, a handle closed, one of a released runtime and values never handed
// out name no table: every function of a table handle refuses them with 11
// and touches no table, the open one's slot reused or not.
TEST_F(ExportedArguments, TableHandlesNamingNoTableAreRefusedWith11) {
    int here = 0;
    // Values that no function returned as a handle: the address of a local, 1, all bits set, and
    // the number of the open handle plus 2. The last is the nearest miss, since a check that
    // ignores the bits in which it differs would take it for t.
    void* const never[] = {&here, reinterpret_cast<void*>(uintptr_t{1}),
                           reinterpret_cast<void*>(~uintptr_t{0}),
                           reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(t) + 2)};
    // Pairs a handle with the words that identify it in a failure message.
    struct Bad {
        char const* what;
        void* handle;
    } const bad[] = {{"null", no_table},
                     {"closed", closed},
                     {"released", released},
                     {"address", never[0]},
                     {"one", never[1]},
                     {"all ones", never[2]},
                     {"a later generation", never[3]}};
    // Tries every row with all seven handles. Null is no exception for CloseTable: it must raise
    // 11 like the rest, unlike the functions that ignore a null to release.
    for (HandleCase const& c : handle_cases())
        for (Bad const& b : bad)
            EXPECT_EQ(error_of([&] { c.call(b.handle); }), 11)
                << c.function << " (" << b.what << ")";
    // The rows include BeginAppendRecord, so a bad handle taken for t could have added a record
    // and made this 2.
    EXPECT_EQ(RecordCount(t), 1u);
    length = sizeof buffer;
    GetFieldText(t, 0, buffer, &length, nullptr);
    // The text the fixture stored, filled up to the width of 10 with seven blanks. If SetFieldText
    // had reached this table through a bad handle, it would start with "x".
    EXPECT_EQ(std::string(buffer, length), "abc       ");
    CloseTable(stack, t);
}

// ---- every exported function has its rows ----

// The identifier that ends just before `end` in the text.
std::string word_before(std::string const& text, size_t end) {
    // For an end of 0 the search starts at 0, because end - 1 would wrap round to the largest
    // size_t and search the whole text. In "class TARVOKIT_API", with end at 6, last becomes 4 and
    // the result is "class".
    size_t last = text.find_last_not_of(" \t\n", end == 0 ? 0 : end - 1);
    if (last == std::string::npos) return "";
    size_t first = last;
    // Only the characters before last are tested, so after "int x;" the result is "x;", which
    // still matches neither keyword the caller looks for. The cast is needed because isalnum is
    // undefined for negative char values.
    while (first > 0 &&
           (std::isalnum(static_cast<unsigned char>(text[first - 1])) || text[first - 1] == '_'))
        --first;
    return text.substr(first, last + 1 - first);
}

// The exported free functions of the public headers (comments and
// preprocessor lines left out), each with whether a parameter of one of
// its declarations is a pointer. Classes and variables marked for export
// are not functions.
std::map<std::string, bool> exported_functions() {
    std::map<std::string, bool> found;
    std::string const mark = "TARVOKIT_API";
    std::string const public_headers = tarvokit::test::in_source("include/tarvokit");
    // Looks only at the headers directly in this directory; subdirectories are not entered.
    for (auto const& entry : fs::directory_iterator(public_headers)) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::string text, line;
        while (std::getline(in, line)) {
            // find returns npos when there is no comment, and erase would throw for that position.
            // Taking the smaller of it and the line's size makes the erase remove nothing instead.
            line.erase(std::min(line.find("//"), line.size()));
            size_t first = line.find_first_not_of(" \t");
            // Dropping lines that start with # also drops the definition of the mark itself. The
            // newline keeps words on neighbouring lines apart, so a declaration spread over
            // several lines can be read as one.
            if (first != std::string::npos && line[first] != '#') text += line + "\n";
        }
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            std::string before = word_before(text, at);
            // In a marked type the keyword stands before the mark, so it is recognised by the word
            // in front.
            if (before == "class" || before == "struct") continue;
            size_t start = at + mark.size();
            // The declaration runs from the mark to the first semicolon or opening brace, so the
            // body of an inline function is left out.
            std::string decl = text.substr(start, text.find_first_of(";{", start) - start);
            // Leading blanks have to go first, because the test for extern below matches only at
            // the very start.
            decl.erase(0, decl.find_first_not_of(" \t\n"));
            size_t open = decl.find('(');
            // rfind with position 0 is a test for a prefix. Without a parenthesis there is no
            // parameter list, so the entry is a variable.
            if (decl.rfind("extern", 0) == 0 || open == std::string::npos) continue;
            size_t name_end = decl.find_last_not_of(" \t\n", open - 1) + 1;
            // The name starts after the last blank, * or & before the parenthesis. For "int*
            // f(char* p)", open and name_end are 6 and name_start is 5, giving "f". If no such
            // character is found, npos + 1 wraps to 0 and the name starts the declaration.
            size_t name_start = decl.find_last_of(" \t\n*&", name_end - 1) + 1;
            std::string name = decl.substr(name_start, name_end - name_start);
            // Starting at the parenthesis keeps a pointer return type from counting: "int* f(int
            // n)" takes no pointer.
            std::string parameters = decl.substr(open, decl.rfind(')') - open);
            // Overloads share one entry. A new name starts as false, and once one declaration has
            // a pointer the entry stays true, whatever order the headers are read in.
            found[name] = found[name] || parameters.find('*') != std::string::npos;
        }
    }
    return found;
}

// A function added to a header with a pointer parameter and no row above
// fails here, and so does a row naming no exported function.
TEST_F(ExportedArguments, EveryExportedFunctionWithAPointerHasItsRows) {
    std::map<std::string, bool> functions = exported_functions();
    // Guards against a scan that matched little or nothing, for which the loop over functions
    // below would pass without checking anything.
    ASSERT_GT(functions.size(), 150u) << "the headers of " << tarvokit::test::in_source("include/tarvokit");
    // Two known answers test the parsing itself: a name that is not a plain identifier and takes a
    // pointer, and a function that takes none. at() throws if either name was not found.
    EXPECT_TRUE(functions.at("operator<<"));
    EXPECT_FALSE(functions.at("wide96_add"));
    std::set<std::string> covered;
    // Only the names are taken from the tables here; no row is run.
    for (Case const& c : pointer_cases()) covered.insert(c.function);
    for (HandleCase const& c : handle_cases()) covered.insert(c.function);
    // One row in either table is enough for a function to count as covered; which of its pointers
    // have rows is not checked. Table handles are void*, so the functions taking them are
    // included.
    for (auto const& [name, takes_pointer] : functions) {
        if (takes_pointer) {
            EXPECT_TRUE(covered.count(name)) << name << " takes a pointer and has no row";
        }
    }
    // The reverse check catches a misspelt name in a row, or a row left behind after its function
    // was renamed or removed.
    for (std::string const& name : covered)
        EXPECT_TRUE(functions.count(name)) << name << " is no exported function";
}

}  // namespace

// Automation objects end to end: the test binary registers
// "Tarvo.TestServer", a dual interface whose members cover by-reference
// write-back, VARIANT parameters, puts with subscripts, every value type,
// server exceptions, byte arrays and returned dispatch objects.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "vm/objects/com_object.h"
#include "vm/objects/object_creation.h"
#include "platform/automation/member_table.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/server_registry.h"
#include "user_class_fixture.h"
#include "values/date.h"

namespace tarvokit::test {
namespace {

using namespace automation;

TypeDesc const d_i4{VT_I4, nullptr, 0};
// A by-reference long is a VT_PTR whose second field points at the descriptor of what it refers
// to, so d_i4 has to live as long as this one does.
TypeDesc const d_i4_ref{VT_PTR, &d_i4, 0};
TypeDesc const d_variant{VT_VARIANT, nullptr, 0};

using Fn = MemberRow;

// The plain ids count up from 1, so m_many is 10. The echo ids take one number per entry of
// echo_types from 100 on, here 100 to 114, and must stay clear of 900 and 1000.
enum Memid : int32_t {
    m_twice = 1, m_take_variant, m_grid, m_empty, m_null, m_fail, m_bytes, m_child, m_no_child,
    m_many, m_echo_first = 100, m_release = 900, m_child_name = 1000,
};

// An entry's position gives the member id and its value gives the name: VT_I4 is 3 and stands at
// index 1, so its member is Echo3 with id 101.
uint16_t const echo_types[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR, VT_BOOL,
                               VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT};
// Has to be defined before server_info, whose initializer calls server_functions() and reads these
// descriptors; dynamic initialization within one source file runs in order of definition.
std::vector<TypeDesc> echo_descs = [] {
    std::vector<TypeDesc> v;
    for (uint16_t vt : echo_types) v.push_back({vt, nullptr, 0});
    return v;
}();

// Grid has two rows under one id, told apart by the invoke kind, and the put row takes the new
// value after the two subscripts. Many exists for its 17 parameters.
std::vector<Fn> server_functions() {
    std::vector<Fn> f = {
        {u"Twice", m_twice, INVOKE_FUNC, {d_i4_ref, d_i4_ref}},
        {u"TakeVariant", m_take_variant, INVOKE_FUNC, {d_variant}},
        {u"Grid", m_grid, INVOKE_PROPERTYGET, {d_i4, d_i4}},
        {u"Grid", m_grid, INVOKE_PROPERTYPUT, {d_i4, d_i4, d_variant}},
        {u"Empty", m_empty, INVOKE_FUNC, {}},
        {u"NullResult", m_null, INVOKE_FUNC, {}},
        {u"Fail", m_fail, INVOKE_FUNC, {}},
        {u"Bytes", m_bytes, INVOKE_FUNC, {}},
        {u"Child", m_child, INVOKE_PROPERTYGET, {}},
        {u"NoChild", m_no_child, INVOKE_PROPERTYGET, {}},
        {u"Many", m_many, INVOKE_FUNC, std::vector<TypeDesc>(17, d_i4)},
    };
    // Static because the rows take bare c_str() pointers, which would dangle after the return if
    // the strings were local.
    static std::u16string names[std::size(echo_types)];
    for (size_t i = 0; i < std::size(echo_types); ++i) {
        names[i] = u"Echo" + String(std::to_string(echo_types[i]).c_str()).u16str();
        f.push_back({names[i].c_str(), m_echo_first + static_cast<int32_t>(i), INVOKE_FUNC, {echo_descs[i]}});
    }
    return f;
}

Guid const server_guid{0xA1, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
Guid const server_half_guid{0xA2, 1, 1, {1, 1, 1, 1, 1, 1, 1, 2}};
Guid const child_guid{0xA3, 1, 1, {1, 1, 1, 1, 1, 1, 1, 3}};
Guid const server_clsid{0xA4, 1, 1, {1, 1, 1, 1, 1, 1, 1, 4}};

MemberTableInfo server_info(server_guid, TKIND_DISPATCH, server_functions());
// The interface half of the dual pair. Release appears here and not in the dispatch half, which
// lets a test call a member found in this table alone; Twice has the same id and parameters in
// both.
MemberTableInfo server_half(server_half_guid, TKIND_INTERFACE,
                      {{u"Release", m_release, INVOKE_FUNC, {}}, {u"Twice", m_twice, INVOKE_FUNC, {d_i4_ref, d_i4_ref}}});
MemberTableInfo child_info(child_guid, TKIND_DISPATCH, {{u"Name", m_child_name, INVOKE_PROPERTYGET, {}}});

// Counts child objects too, since they are Servers as well. A test that ends with 0 here has shown
// that no reference leaked.
std::atomic<int> live_servers{0};
// What the last invoke saw: its argument types in order, named ids.
std::vector<uint16_t> seen_types;
// Runs parallel to seen_types. An argument that is not VT_I4 is recorded as 0, which keeps the
// indexes aligned.
std::vector<int64_t> seen_values;
int32_t seen_named = 0;

// Serves both as the main object and as its child; the table given to the constructor decides
// which members a caller can find.
struct Server : MemberTableDispatch {
    explicit Server(MemberTableInfo* i) : MemberTableDispatch(i) { ++live_servers; }
    ~Server() override { --live_servers; }
    int32_t call(MemberRow const& row, DispParams* p, AutoVariant* r, ExceptionInfo* e) override;
};

// Arguments arrive last to first, so args[0] is the last parameter. The seen_ variables are reset
// on entry and therefore describe the latest call alone, including calls made on a child.
int32_t Server::call(MemberRow const& row, DispParams* p, AutoVariant* r, ExceptionInfo* e) {
    int32_t memid = row.memid;
    seen_types.clear();
    seen_values.clear();
    for (uint32_t i = 0; i < p->arg_count; ++i) {
        seen_types.push_back(p->args[i].vt);
        seen_values.push_back(p->args[i].vt == VT_I4 ? p->args[i].i4 : 0);
    }
    // Stays 0 unless exactly one argument is named, as in a property put.
    seen_named = p->named_count == 1 ? p->named_ids[0] : 0;
    switch (memid) {
    case m_twice:
        *static_cast<int32_t*>(p->args[1].byref) *= 2;  // the first argument
        *static_cast<int32_t*>(p->args[0].byref) *= 3;
        return S_OK;
    // Answers with the type tag inside the referenced VARIANT, so the test learns how the value
    // was wrapped rather than what it was.
    case m_take_variant:
        r->vt = VT_I4;
        r->i4 = static_cast<AutoVariant*>(p->args[0].byref)->vt;
        return S_OK;
    case m_grid:
        // A put stores nothing; the test looks at what was recorded. A get works its result out
        // from the subscripts: (1, 2) arrives as args[1] = 1 and args[0] = 2 and gives 12.
        if (row.invoke_kind == INVOKE_PROPERTYGET) {
            r->vt = VT_I4;
            r->i4 = p->args[1].i4 * 10 + p->args[0].i4;
        }
        return S_OK;
    case m_empty: return S_OK;
    case m_null: r->vt = VT_NULL; return S_OK;
    // DISP_E_EXCEPTION tells the caller that the details are in the ExceptionInfo, so the code and
    // description are filled in first.
    case m_fail:
        e->code = 5;
        e->description = alloc_string(u"Bad", 3);
        return DISP_E_EXCEPTION;
    case m_bytes: {
        r->vt = VT_ARRAY | VT_UI1;
        r->array = safe_array_create(VT_UI1, 0, 3);
        // The zero in the middle would cut the result to one byte if a caller took it for
        // terminated text.
        std::memcpy(r->array->data, "a\0c", 3);
        return S_OK;
    }
    case m_child:
        r->vt = VT_DISPATCH;
        r->dispatch = new Server(&child_info);
        return S_OK;
    // Succeeds with a null pointer of type VT_DISPATCH, which is a different case from a result
    // left empty.
    case m_no_child:
        r->vt = VT_DISPATCH;
        r->dispatch = nullptr;
        return S_OK;
    case m_child_name:
        r->vt = VT_BSTR;
        r->text = alloc_string(u"child", 5);
        return S_OK;
    default: break;
    }
    if (memid >= m_echo_first && memid < m_echo_first + static_cast<int32_t>(std::size(echo_types))) {
        *r = p->args[0];
        // The assignment above copies the string pointer, which would leave argument and result
        // sharing one allocation. The text gets its own copy; its length is passed along rather
        // than searched for.
        if (r->vt == VT_BSTR) r->text = alloc_string(r->text, string_length(r->text));
        return S_OK;
    }
    // Many has no case above, so a call that got this far would end here.
    return DISP_E_MEMBERNOTFOUND;
}

int32_t make_server(Dispatch** out) {
    *out = new Server(&server_info);
    return S_OK;
}

// Runs during static initialization, after both tables because it is defined below them. The
// halves are linked before the server is registered, so no lookup can meet the dispatch half
// alone.
bool registered = [] {
    server_info.other_half = &server_half;
    return register_automation_server("Tarvo.TestServer", server_clsid, make_server);
}();

struct Automation : UserClassFixture {
    // Looks the server up in lower case although it was registered in mixed case. The check is an
    // EXPECT because ASSERT macros need a function returning void. The caller releases the result.
    Variant server() {
        Class* cls = getclass(stack, String("tarvo.testserver"));
        EXPECT_NE(cls, nullptr);
        return create(cls);
    }
};

TEST_F(Automation, UnknownProgIdsAreNotFound) {
    EXPECT_EQ(getclass(stack, String("X.Y")), nullptr);
    EXPECT_EQ(message_of([&] { CreateObject(stack, String("X.Y"), nullptr, 0); }),
              "Class definition X.Y not found");
}

TEST_F(Automation, ByReferenceArgumentsWriteBackBoth) {
    ASSERT_TRUE(registered);
    Variant o = server();
    Variant a = int_value(5), b = int_value(7);
    // The call frame is built by hand: the object first, then the two references in parameter
    // order. The stack grows downwards, so esp is decremented before each slot is filled.
    push_copy(stack, &o);
    a.ref(stack, &(--stack->esp)->value, nullptr);
    b.ref(stack, &(--stack->esp)->value, nullptr);
    Variant r;
    static_cast<Object*>(o)->virtual_call(stack, sym("twice"), 2, &r);
    // Drops the object and the two references; a, b and o remain to be released separately.
    pop_release(stack, 3);
    // The factors differ, 5 * 2 = 10 and 7 * 3 = 21, so swapped arguments would show.
    EXPECT_EQ(show(a), "I:10");
    EXPECT_EQ(show(b), "I:21");
    r.release(stack);
    o.release(stack);
    EXPECT_EQ(live_servers, 0);
}

TEST_F(Automation, VariantParametersArriveByReferenceAndObjectsAsEmpty) {
    Variant o = server();
    EXPECT_EQ(show(call_with(o, "takevariant", {int_value(3)})), "I:22");  // VT_INT inside
    Variant other = make("Custom");
    // 0 is VT_EMPTY: a native object reaches the server as an empty VARIANT, without an error.
    EXPECT_EQ(show(call_with(o, "takevariant", {other})), "I:0");
    EXPECT_EQ(seen_types, std::vector<uint16_t>{VT_BYREF | VT_VARIANT});
    other.release(stack);
    o.release(stack);
}

TEST_F(Automation, APutWithSubscriptsSendsTheValueNamedThenSubscriptsLastToFirst) {
    Variant o = server();
    write_at(o, "grid", text_value("v"), {int_value(1), int_value(2)});
    EXPECT_EQ(seen_named, DISPID_PROPERTYPUT);
    // An ASSERT, since the lines below index into the vectors.
    ASSERT_EQ(seen_types.size(), 3u);
    EXPECT_EQ(seen_types[0], VT_BYREF | VT_VARIANT);
    EXPECT_EQ(seen_values[1], 2);
    EXPECT_EQ(seen_values[2], 1);
    // The get receives the same two subscripts; swapped they would give 21.
    EXPECT_EQ(show(read_at(o, "grid", {int_value(1), int_value(2)})), "I:12");
    o.release(stack);
}

TEST_F(Automation, EveryValueTypeRoundTrips) {
    Variant o = server();
    Variant money;
    money.set(money_type_st{0, 0, 12345});
    struct Case {
        uint16_t vt;
        Variant value;
        char const* expected;
    };
    std::vector<Case> cases;
    auto add = [&](uint16_t vt, Variant v, char const* e) { cases.push_back({vt, std::move(v), e}); };
    add(VT_I2, int_value(-300), "I:-300");
    add(VT_I4, int_value(70000), "I:70000");
    // Integers sent through the floating-point types come back as numerics, hence N and not I.
    add(VT_R4, int_value(3), "N:3");
    add(VT_R8, int_value(4), "N:4");
    add(VT_I1, int_value(-5), "I:-5");
    add(VT_UI1, int_value(200), "I:200");
    add(VT_UI2, int_value(60000), "I:60000");
    // Above the signed 32-bit maximum of 2147483647, so a result read as signed would turn
    // negative.
    add(VT_UI4, int_value(4000000000), "I:4000000000");
    add(VT_I8, int_value(-9000000000), "I:-9000000000");
    // All 64 bits set: the value passes through the unsigned type and is read back as signed.
    add(VT_UI8, int_value(-1), "I:-1");
    add(VT_INT, int_value(-7), "I:-7");
    add(VT_BSTR, text_value("h\xC3\xA9"), "C:h\xC3\xA9");
    Variant t;
    t.set_true();
    add(VT_BOOL, std::move(t), "L:.T.");
    for (Case& c : cases) {
        std::string name = "echo" + std::to_string(c.vt);
        EXPECT_EQ(show(call_with(o, name.c_str(), {c.value})), c.expected) << c.vt;
        c.value.release(stack);
    }
    // Money and datetime are checked by type and field rather than through show().
    Variant cy = call_with(o, ("echo" + std::to_string(VT_CY)).c_str(), {money});
    ASSERT_EQ(cy.type, type_money);
    EXPECT_EQ(cy.y.lo, 12345u);
    datetime_st when;
    ASSERT_EQ(serial_julian_date(2024, 2, 29, 13, 14, 15, &when), 0);
    Variant dt;
    dt.set(when);
    Variant back = call_with(o, ("echo" + std::to_string(VT_DATE)).c_str(), {dt});
    ASSERT_EQ(back.type, type_datetime);
    EXPECT_EQ(back.t.day, when.day);
    // VT_DATE is a floating-point count of days, so the time of day has to survive the conversion
    // to a fraction and back to the exact millisecond.
    EXPECT_EQ(back.t.milliseconds, when.milliseconds);
    o.release(stack);
}

TEST_F(Automation, ResultsAndFailures) {
    Variant o = server();
    EXPECT_EQ(show(call(o, "empty")), "X");
    // A VT_NULL result raises an error, whereas a result left empty just above gives a value.
    EXPECT_EQ(error_of([&] { call(o, "nullresult"); }), 1001);
    EXPECT_EQ(message_of([&] { call(o, "fail"); }), "OLE IDispatch error code 5 Bad");
    EXPECT_EQ(error_of([&] { call(o, "fail"); }), 1429);
    Variant bytes = call(o, "bytes");
    ASSERT_EQ(bytes.type, type_string);
    EXPECT_EQ(bytes.string().size(), 3u);
    EXPECT_EQ(bytes.string().get_charset(), Charset::binary);
    bytes.release(stack);
    // Release is listed in the interface half alone, and calling it by name is refused.
    EXPECT_EQ(error_of([&] { call(o, "release"); }), 1734);
    EXPECT_EQ(show(read(o, "nochild")), "X");
    Variant n;
    n.set(numeric_type_st{2.5, 1});
    // The first two values lie outside the target's range: I2 ends at 32767 and UI4 starts at 0.
    // Many is refused even when called with a single argument.
    struct Case {
        char const* what;
        std::function<void()> run;
        int error;
    } cases[] = {
        {"40000 to I2", [&] { call_with(o, ("echo" + std::to_string(VT_I2)).c_str(), {int_value(40000)}); }, 39},
        {"-1 to UI4", [&] { call_with(o, ("echo" + std::to_string(VT_UI4)).c_str(), {int_value(-1)}); }, 39},
        {"numeric to I4", [&] { call_with(o, ("echo" + std::to_string(VT_I4)).c_str(), {n}); }, 1001},
        {"17 parameters", [&] { call_with(o, "many", {int_value(1)}); }, 9010},
        {"too many", [&] { call_with(o, ("echo" + std::to_string(VT_I4)).c_str(), {int_value(1), int_value(2)}); }, 94},
    };
    for (Case const& c : cases) EXPECT_EQ(error_of(c.run), c.error) << c.what;
    // The failed calls must have removed their arguments from the stack as well.
    EXPECT_TRUE(stack_empty());
    o.release(stack);
    EXPECT_EQ(live_servers, 0);
}

TEST_F(Automation, ReturnedDispatchObjectsWorkAndTheirClassIsBuiltOnce) {
    Variant o = server();
    Variant c1 = read(o, "child");
    Variant c2 = read(o, "child");
    EXPECT_EQ(show(read(c1, "name")), "C:child");
    // Compares the class pointers themselves: a second read must reuse the class made for the
    // first.
    EXPECT_EQ(static_cast<Object*>(c1)->cls, static_cast<Object*>(c2)->cls);
    // The main object and two separate children; sharing a class does not mean sharing an
    // instance.
    EXPECT_EQ(live_servers, 3);
    c1.release(stack);
    c2.release(stack);
    o.release(stack);
    EXPECT_EQ(live_servers, 0);
}

}  // namespace
}  // namespace tarvokit::test

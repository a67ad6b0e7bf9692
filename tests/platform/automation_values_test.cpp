// The automation layer's value forms: tagged values and their clearing,
// safe arrays, dates, GUID text, and the server registry.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "platform/automation/auto_date.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/member_table.h"
#include "platform/automation/safe_array.h"
#include "platform/automation/server_registry.h"

namespace tarvokit::test {
namespace {

using namespace automation;

// A dispatch object that only counts its references.
struct Counted final : Dispatch {
    // Starts at 1 for whoever made the object. release only counts down and never deletes, so a
    // test can still read refs afterwards and must free a heap object itself.
    std::atomic<int> refs{1};
    void add_ref() override { ++refs; }
    void release() override { --refs; }
    int32_t get_type_info(uint32_t, TypeInfo**) override { return E_FAIL; }
    int32_t get_ids_of_names(char16_t const* const*, uint32_t, int32_t*) override { return E_FAIL; }
    int32_t invoke(int32_t, uint16_t, DispParams*, AutoVariant*, ExceptionInfo*, uint32_t*) override {
        return E_FAIL;
    }
};

TEST(AutomationValues, ClearFreesWhatTheValueOwnsAndNothingByReference) {
    AutoVariant v;
    variant_init(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    v.vt = VT_BSTR;
    v.text = alloc_string(u"abc", 3);
    variant_clear(&v);  // LeakSanitizer checks the text went
    EXPECT_EQ(v.vt, VT_EMPTY);

    Counted server;
    v.vt = VT_DISPATCH;
    v.dispatch = &server;
    // This is the value's own reference: clearing takes the count from 2 back to 1, which is the
    // test's.
    server.add_ref();
    variant_clear(&v);
    EXPECT_EQ(server.refs, 1);

    int32_t target = 5;
    v.vt = VT_BYREF | VT_I4;
    v.byref = &target;
    variant_clear(&v);
    EXPECT_EQ(target, 5);

    v.vt = VT_ARRAY | VT_VARIANT;
    v.array = safe_array_create(VT_VARIANT, 0, 2);
    ASSERT_NE(v.array, nullptr);
    auto* items = static_cast<AutoVariant*>(v.array->data);
    // New elements start out empty, so clearing the array also works when only the first has been
    // filled.
    EXPECT_EQ(items[1].vt, VT_EMPTY);
    items[0].vt = VT_BSTR;
    items[0].text = alloc_string(u"x", 1);
    variant_clear(&v);  // elements cleared with the array
    EXPECT_EQ(v.vt, VT_EMPTY);

    // Not each element type can be had: VT_I4 gives null, while VT_VARIANT above and VT_UI1 below
    // give an array.
    EXPECT_EQ(safe_array_create(VT_I4, 0, 2), nullptr);
    SafeArray* bytes = safe_array_create(VT_UI1, 0, 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->count, 3u);
    // Byte elements start at 0.
    EXPECT_EQ(static_cast<uint8_t*>(bytes->data)[2], 0);
    safe_array_destroy(bytes);
}

TEST(AutomationValues, DatesRoundTripAndRefuseOutsideTheYears) {
    struct Case {
        CalendarParts parts;
        // Days from 30 December 1899, with the time of day as the fraction. Before that day the
        // fraction still counts forward from midnight: 29 December 06:00 is day -1 and a quarter,
        // written -1.25 and not -0.75.
        double value;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0}, 0.0},
        {{1899, 12, 31, 12, 0, 0}, 1.5},
        {{1899, 12, 29, 6, 0, 0}, -1.25},
        {{1900, 1, 1, 0, 0, 0}, 2.0},
        {{2000, 2, 29, 18, 0, 0}, 36585.75},
        {{100, 1, 1, 0, 0, 0}, -657434.0},
        {{9999, 12, 31, 0, 0, 0}, 2958465.0},
    };
    for (Case const& c : cases) {
        double v = 0;
        ASSERT_TRUE(date_from_parts(c.parts, &v)) << c.value;
        EXPECT_DOUBLE_EQ(v, c.value);
        CalendarParts back{};
        // Converted back from the expected number and not from v, so each direction is checked by
        // itself.
        ASSERT_TRUE(date_to_parts(c.value, &back)) << c.value;
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.month, c.parts.month);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
        EXPECT_EQ(back.minute, c.parts.minute);
    }
    double v;
    // The first day allowed is 1 January 100, so this is one day too early. Below, 2001 has no 29
    // February, and hours end at 23.
    EXPECT_FALSE(date_from_parts({99, 12, 31, 0, 0, 0}, &v));
    EXPECT_FALSE(date_from_parts({2001, 2, 29, 0, 0, 0}, &v));
    EXPECT_FALSE(date_from_parts({2001, 1, 1, 24, 0, 0}, &v));
    CalendarParts p;
    // One day past either end of the range: 2958465 is the last day of 9999 and -657434 the first
    // of the year 100.
    EXPECT_FALSE(date_to_parts(2958466.0, &p));
    EXPECT_FALSE(date_to_parts(-657435.0, &p));
    EXPECT_FALSE(date_to_parts(std::nan(""), &p));
    // 23:59:59.9 rounds to the next midnight.
    ASSERT_TRUE(date_to_parts(1.0 + 86399.9 / 86400.0, &p));
    // 1.0 is 31 December 1899, so the rounding has to carry through day, month and year, not just
    // the hour.
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.year, 1900);
    EXPECT_EQ(p.hour, 0);
}

TEST(AutomationValues, GuidText) {
    // The text is written in braces and upper case; reading it back also takes lower case.
    EXPECT_EQ(guid_to_text(iid_dispatch), "{00020400-0000-0000-C000-000000000046}");
    Guid g;
    ASSERT_TRUE(guid_from_text("{00020400-0000-0000-c000-000000000046}", &g));
    EXPECT_TRUE(g == iid_dispatch);
    // In turn: no text, no braces, a letter that is no hex digit, and a wrong separator.
    for (char const* bad : {"", "00020400-0000-0000-C000-000000000046",
                            "{00020400-0000-0000-C000-00000000004G}",
                            "{00020400+0000-0000-C000-000000000046}"})
        EXPECT_FALSE(guid_from_text(bad, &g)) << bad;
}

// The factory leaves its object here too, so the test can compare it with what create_instance
// gave and delete it, as Counted never deletes itself.
Counted* made = nullptr;
int32_t make_counted(Dispatch** out) {
    made = new Counted;
    *out = made;
    return S_OK;
}

TEST(AutomationValues, RegistryMapsProgIdsToFactories) {
    Guid clsid{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    Guid found;
    EXPECT_EQ(clsid_from_prog_id("Test.Registry", &found), CO_E_CLASSSTRING);
    ASSERT_TRUE(register_automation_server("Test.Registry", clsid, make_counted));
    // An empty name is refused, whereas lookups of a registered name ignore letter case.
    EXPECT_FALSE(register_automation_server("", clsid, make_counted));
    ASSERT_EQ(clsid_from_prog_id("test.REGISTRY", &found), S_OK);
    EXPECT_TRUE(found == clsid);
    Dispatch* d = nullptr;
    // The class id is passed as the interface wanted, which the object does not offer: the call
    // fails and d stays null.
    EXPECT_EQ(create_instance(clsid, 0x17, clsid, &d), E_NOINTERFACE);
    EXPECT_EQ(d, nullptr);
    ASSERT_EQ(create_instance(clsid, 0x17, iid_dispatch, &d), S_OK);
    EXPECT_EQ(d, made);
    delete made;
    // Ends both ways in: neither the name nor the class id leads to the factory afterwards.
    unregister_automation_server("Test.Registry");
    EXPECT_EQ(clsid_from_prog_id("Test.Registry", &found), CO_E_CLASSSTRING);
    EXPECT_EQ(create_instance(clsid, 0, iid_dispatch, &d), REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace tarvokit::test

namespace tarvokit::test {
namespace {

using namespace automation;

TypeDesc const int_param{VT_I4, nullptr, 0};
MemberTableInfo second_half({0xB2, 0, 0, {0}}, TKIND_INTERFACE, {{u"Other", 7, INVOKE_FUNC, {}}});
// A row holds the name, the member id, the kind of call and the parameter types; the length of
// that last list is the argument count invoke insists on.
MemberTableInfo first_half({0xB1, 0, 0, {0}}, TKIND_DISPATCH,
                           {{u"Add", 1, INVOKE_FUNC, {int_param, int_param}},
                            {u"Size", 2, INVOKE_PROPERTYGET, {}}});

// Counts the living Adders, so the test can see that the last release deletes the object.
std::atomic<int> table_servers{0};
struct Adder : MemberTableDispatch {
    Adder() : MemberTableDispatch(&first_half) { ++table_servers; }
    ~Adder() override { --table_servers; }
    int32_t call(MemberRow const& row, DispParams* p, AutoVariant* r, ExceptionInfo*) override {
        r->vt = VT_I4;
        // The row found by the base class picks the result. A sum comes out the same whichever
        // argument is stored first, so the test does not depend on their order.
        r->i4 = row.memid == 1 ? p->args[0].i4 + p->args[1].i4 : row.memid == 2 ? 42 : -1;
        return S_OK;
    }
};

TEST(AutomationMemberTable, NamesRoutingAndCounts) {
    // Names that the first table lacks are looked up in this one: "other" gets its id 7 from
    // there.
    first_half.other_half = &second_half;
    auto* d = new Adder;
    char16_t const* names[] = {u"ADD", u"other", u"nothing"};
    int32_t ids[3];
    // One unknown name makes the whole call fail, yet the ids that were found are filled in and
    // the unknown one is set to -1.
    EXPECT_EQ(d->get_ids_of_names(names, 3, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 7);
    EXPECT_EQ(ids[2], -1);
    AutoVariant args[3];
    for (AutoVariant& a : args) {
        a.vt = VT_I4;
        a.i4 = 20;
    }
    args[1].i4 = 22;
    // Only 2 of the 3 values are passed at first, 20 and 22, which add up to 42. The third is
    // there for the call with too many arguments.
    DispParams params{args, nullptr, 2, 0};
    AutoVariant r;
    variant_init(&r);
    ExceptionInfo e{0, nullptr};
    ASSERT_EQ(d->invoke(1, DISPATCH_METHOD, &params, &r, &e, nullptr), S_OK);
    EXPECT_EQ(r.i4, 42);
    EXPECT_EQ(d->invoke(2, DISPATCH_METHOD, &params, &r, &e, nullptr), DISP_E_MEMBERNOTFOUND);  // a property
    EXPECT_EQ(d->invoke(9, DISPATCH_METHOD, &params, &r, &e, nullptr), DISP_E_MEMBERNOTFOUND);
    params.arg_count = 3;
    EXPECT_EQ(d->invoke(1, DISPATCH_METHOD, &params, &r, &e, nullptr), DISP_E_BADPARAMCOUNT);
    TypeInfo* info = nullptr;
    ASSERT_EQ(d->get_type_info(0, &info), S_OK);
    TypeAttr* attr = nullptr;
    ASSERT_EQ(info->get_type_attr(&attr), S_OK);
    EXPECT_EQ(attr->kind, TKIND_DISPATCH);
    // Add and the getter Size count as one function each; the row of the other half is not
    // included.
    EXPECT_EQ(attr->function_count, 2);
    info->release_type_attr(attr);
    uint32_t ref = 99;
    // Index -1 asks for the other half of a dual interface. It gives a reference number, which
    // get_ref_type_info then turns into the table itself.
    ASSERT_EQ(info->get_ref_type_of_impl_type(-1, &ref), S_OK);
    TypeInfo* other = nullptr;
    ASSERT_EQ(info->get_ref_type_info(ref, &other), S_OK);
    EXPECT_EQ(other, &second_half);
    // A new object holds one reference, so this pair leaves it alive and the release after it
    // brings the count to 0.
    d->add_ref();
    d->release();
    EXPECT_EQ(table_servers, 1);
    d->release();
    EXPECT_EQ(table_servers, 0);
}

}  // namespace
}  // namespace tarvokit::test

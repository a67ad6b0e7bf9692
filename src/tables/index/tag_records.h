// TagRecords: what a tag reads of the table it belongs to.
//
// A tag's keys and FOR are computed from the table's current record: a
// field read straight from the record, or a compiled expression the table
// runs against it. The index code sits below the record file, so it reaches
// the table only through this interface, which the record file implements;
// the record file in turn owns its tags and calls them directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvokit {

class Charset;
struct DbfField;
class Program;
class Variant;

class TagRecords {
public:
    // The visible fields a key may be bound to.
    virtual size_t tag_field_count() const noexcept = 0;
    virtual DbfField const* tag_field(size_t n) const noexcept = 0;
    // Field `n` of the current record; with `old`, of the record as it was
    // last read.
    virtual void tag_field_value(size_t n, Variant* out, bool old) = 0;
    // The bytes of field `n` of the current (old) record and their
    // character set, when its value is exactly those bytes as text (a
    // fixed-width character field); null when it is not.
    virtual char const* tag_field_text(size_t n, bool old, size_t* size, Charset const** charset) = 0;
    // Runs a tag's compiled expression on the current (old) record.
    virtual void run_tag_expression(Program const* program, Variant* out, bool old) = 0;
    // The position, and moves, a check of keys against their records takes.
    virtual bool tag_records_at_eof() const noexcept = 0;
    virtual uint64_t tag_records_recno() const noexcept = 0;
    virtual void tag_records_go_to(uint64_t recno) = 0;
    virtual void tag_records_go_eof() = 0;

protected:
    ~TagRecords() = default;
};

}  // namespace tarvokit

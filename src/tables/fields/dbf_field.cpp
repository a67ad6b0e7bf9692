// Field descriptors: 32 bytes to DbfField values and back.
#include "tables/fields/dbf_field.h"

#include <cstring>

#include "tables/format/byte_order.h"

namespace tarvokit {

void load_dbf_descriptor(uint8_t const* b, DbfField* f, bool wide_text) {
    std::memcpy(f->descriptor, b, dbf_descriptor_size);
    // A name that fills its bytes has no zero after it, so the scan also stops one short of
    // dbf_field_name_bytes, leaving room for the terminator.
    size_t n = 0;
    while (n < dbf_field_name_bytes - 1 && b[n] != 0) ++n;
    std::memcpy(f->name, b, n);
    f->name[n] = 0;
    f->type = static_cast<char>(b[11]);
    // The offset is read as signed and widened: FF FF FF FF becomes the largest 64-bit value, not
    // 4294967295. Storing the low 32 bits gives the same four bytes back.
    f->offset = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(load_le32(b + 12))));
    f->width = b[16];
    f->decimals = b[17];
    if (wide_text && (f->type == 'C' || f->type == 'V')) {
        // Bytes 16 and 17 holding 44 and 1 give 44 + 256 = 300.
        f->width |= static_cast<uint64_t>(b[17]) << 8;
        f->decimals = 0;
    }
    f->is_system = (b[18] & field_flag_system) != 0;
    f->is_nullable = (b[18] & field_flag_nullable) != 0;
    f->is_binary = (b[18] & field_flag_binary) != 0;
    f->is_autoinc = (b[18] & field_flag_autoinc) != 0;
    f->autoinc_next = load_le32(b + 19);
    f->autoinc_step = b[23];
}

void store_dbf_descriptor(DbfField const& f, uint8_t* b) {
    // The raw copy must come first: the values are laid over it, and the flag byte below is built
    // from its upper bits.
    std::memcpy(b, f.descriptor, dbf_descriptor_size);
    size_t n = std::strlen(f.name);
    // The field may hold a long name; only its leading bytes fit here.
    if (n > dbf_field_name_bytes - 1) n = dbf_field_name_bytes - 1;
    std::memcpy(b, f.name, n);
    if (n < dbf_field_name_bytes) b[n] = 0;
    b[11] = static_cast<uint8_t>(f.type);
    store_le32(b + 12, static_cast<uint32_t>(f.offset));
    b[16] = static_cast<uint8_t>(f.width);
    b[17] = static_cast<uint8_t>(f.width > max_narrow_field_width ? f.width >> 8 : f.decimals);
    // The low bits start at zero, so a flag that is now false is cleared in the stored byte.
    uint8_t flags = b[18] & 0xF0;
    if (f.is_system) flags |= field_flag_system;
    if (f.is_nullable) flags |= field_flag_nullable;
    if (f.is_binary) flags |= field_flag_binary;
    if (f.is_autoinc) flags |= field_flag_autoinc;
    b[18] = flags;
    store_le32(b + 19, static_cast<uint32_t>(f.autoinc_next));
    b[23] = static_cast<uint8_t>(f.autoinc_step);
}

}  // namespace tarvokit

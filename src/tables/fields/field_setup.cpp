// The three set-up tables (dBase, version 0x30/0x31, version 0x32) and the
// set-up operations they bind. Composed set-ups (null bit, then the
// field's codecs) are instantiated from small steps at compile time.
#include "tables/fields/field_setup.h"

#include <cstring>

#include "tables/fields/field_codecs.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

using setup_fn = void (*)(field_setup_st&, DbfField&);

// Ties a type letter to its set-up function. find_in returns the first row that matches, so a
// second row with the same letter in one table would never run.
struct setup_row_st {
    char letter;
    setup_fn setup;
};

// What setup_generic_field installs, by kind of field.
struct generic_codec_st {
    // Checked by require_width before anything is bound, because the fixed-size codecs load and
    // store at f.at(record) without looking at f.width. It is 0 for N and F, whose text codecs
    // work from f.width itself.
    uint64_t min_width;  // bytes the codecs read and write
    fill_fn fill;
    get_variant_fn get_variant;
    get_chars_fn get_chars;
    // set_null is nullptr in the codec tables; install puts the throwing one in its place for a
    // field that is not nullable.
    field_setters_st setters;  // set_null unused
    bool reads_without_error;  // get_variant never throws (DbfField)
};

constexpr auto& X = impossible_setters;

// The filler's spaces are what date_from_digits reads as the empty date. Bytes that are no date
// read as empty too, hence reads_without_error.
generic_codec_st const codec_D = {
    8, fill_with_space, get_variant_from_date_field, get_chars_from_variant,
    {nullptr, X.set_logical, X.set_integer, X.set_numeric, X.set_money, X.set_string,
     set_date_field_from_date, set_date_field_from_datetime_with_loss},
    true};
// The filler's space reads back as false, so a blank record holds .F. here.
generic_codec_st const codec_L = {
    1, fill_with_space, get_variant_from_logical_field, get_chars_from_variant,
    {nullptr, set_logical_field_from_bool, X.set_integer, X.set_numeric, X.set_money,
     X.set_string, X.set_date, X.set_datetime},
    true};
// Shared by N and F. Blanks and text without digits read as 0, so no content makes the getter
// throw.
generic_codec_st const codec_N = {
    0, fill_with_space, get_variant_from_numeric_field, get_chars_from_variant,
    {nullptr, X.set_logical, set_numeric_from_integer, set_numeric_from_numeric,
     set_numeric_from_money, X.set_string, X.set_date, X.set_datetime},
    true};
// The one codec here with its own text getter: a stored 125000 is written straight out as
// "12.5000", with no Variant in between.
generic_codec_st const codec_Y = {
    8, fill_with_zero, get_variant_from_currency_field, get_chars_from_currency_field,
    {nullptr, X.set_logical, set_money_from_integer, set_money_from_numeric,
     set_money_from_money, X.set_string, X.set_date, X.set_datetime},
    true};
generic_codec_st const codec_T = {
    8, fill_with_zero, get_variant_from_datetime_field, get_chars_from_variant,
    {nullptr, X.set_logical, X.set_integer, X.set_numeric, X.set_money, X.set_string,
     set_datetime_field_from_date, set_datetime_field_from_datetime},
    true};
generic_codec_st const codec_B = {
    8, fill_with_zero, get_variant_from_double_field, get_chars_from_variant,
    {nullptr, X.set_logical, set_double_from_integer, set_double_from_numeric,
     set_double_from_money, X.set_string, X.set_date, X.set_datetime},
    true};
// The numeric and money setters round to a whole number and throw when it does not fit an int32.
// reads_without_error speaks of the getter alone.
generic_codec_st const codec_I = {
    4, fill_with_zero, get_variant_from_integer4_field, get_chars_from_variant,
    {nullptr, X.set_logical, set_integer4_from_integer, set_integer4_from_numeric_rnd,
     set_integer4_from_money_rnd, X.set_string, X.set_date, X.set_datetime},
    true};
generic_codec_st const codec_Q = {
    1, fill_varbinary_empty, get_variant_from_varbinary_field, get_chars_from_variant,
    {nullptr, X.set_logical, X.set_integer, X.set_numeric, X.set_money,
     set_varbinary_field_from_string, X.set_date, X.set_datetime},
    false};

// A D field of width 7 is refused here, since its getter would read an eighth byte belonging to
// whatever follows. Wider fields pass.
void require_width(DbfField const& f, uint64_t min_width) {
    if (f.width < min_width) throw dbf_error_file_corruption();
}

// Installs filler, getter and setters, wrapped for a nullable field.
void install(DbfField& f, fill_fn fill, get_variant_fn get, field_setters_st const& setters) {
    if (!f.is_nullable) {
        f.fill = fill;
        f.get_variant = get;
        field_setters_st s = setters;
        // Keeps the throwing set_null that setup_field placed in configured. Copying the codec's
        // setters whole would leave a null function pointer there.
        s.set_null = f.configured.set_null;
        f.configured = s;
        return;
    }
    // The type's own codecs go to the inner members and the same wrappers are put in front for
    // every nullable type, so codecs need not know about null bits.
    f.inner_fill = fill;
    f.inner_get_variant = get;
    f.inner = setters;
    f.fill = fill_not_null;
    f.get_variant = get_variant_from_nullable;
    f.configured = clear_null_setters;
}

// ---- steps ----

void take_bit(field_setup_st& st, uint64_t* byte, uint8_t* mask) {
    *byte = st.bit_counter / 8;
    *mask = static_cast<uint8_t>(1u << (st.bit_counter % 8));
    // Bits are handed out in call order across the whole table: a counter of 9 gives byte 1, mask
    // 0x02, and the next taker gets bit 10. Setting fields up in another order would shift every
    // later field's bit.
    ++st.bit_counter;
}

// Taken whether or not the field is nullable, unlike the null bit.
void setup_varbit(field_setup_st& st, DbfField& f) { take_bit(st, &f.varlen_byte, &f.varlen_mask); }

// A field that is not nullable must leave the counter alone, or the bits of the fields after it
// would move.
void setup_nullbit(field_setup_st& st, DbfField& f) {
    if (f.is_nullable) take_bit(st, &f.null_byte, &f.null_mask);
}

// The list keeps a pointer, so the DbfField must not move in memory while the list is in use. The
// same holds for memo_fields and nullflags.
void setup_autoinc(field_setup_st& st, DbfField& f) {
    if (f.is_autoinc) st.autoinc_fields.push_back(&f);
}

// The codec is a template argument so that each instance is a plain setup_fn that fits a table
// row. The width is checked first, before any codec is bound.
template <generic_codec_st const* Codec>
void setup_generic_field(field_setup_st&, DbfField& f) {
    require_width(f, Codec->min_width);
    f.get_chars = Codec->get_chars;
    install(f, Codec->fill, Codec->get_variant, Codec->setters);
    f.reads_without_error = Codec->reads_without_error;
}

// A set whose characters take different numbers of bytes (UTF-8, Big5...).
bool is_multibyte(Charset const* cs) { return cs->get_row().min_bytes != cs->get_row().max_bytes; }

// The binary flag is tested before the charset, so a binary field never gets a translating codec.
// reads_without_error stays false for every C field.
void setup_char_field(field_setup_st& st, DbfField& f) {
    field_setters_st s = X;
    get_variant_fn get;
    if (f.is_binary) {
        get = get_variant_from_char_field_nocptrans;
        f.get_chars = get_chars_from_variant;
        s.set_string = set_char_field_from_string_nocptrans;
    } else if (!is_multibyte(st.charset)) {
        get = get_variant_from_char_field;
        f.get_chars = get_chars_from_char_field;
        s.set_string = set_char_field_from_string;
    } else {
        get = get_variant_from_multibyte_char_field;
        f.get_chars = get_chars_from_variant;
        s.set_string = set_multibyte_char_field_from_string;
    }
    install(f, fill_with_space, get, s);
}

// Only the setter differs for a multibyte set, as it must limit the characters kept: width 10 with
// a widest character of 3 bytes keeps at most 3. One byte is the least width, as even an empty
// value gets a length mark.
void setup_varchar_field(field_setup_st& st, DbfField& f) {
    require_width(f, 1);
    field_setters_st s = X;
    if (f.is_binary)
        s.set_string = set_varchar_field_from_string_nocptrans;
    else if (is_multibyte(st.charset))
        s.set_string = set_multibyte_varchar_field_from_string;
    else
        s.set_string = set_varchar_field_from_string;
    install(f, fill_varchar_empty,
            f.is_binary ? get_variant_from_varchar_field_nocptrans : get_variant_from_varchar_field,
            s);
}

// The getter and string setter of a memo-type field, plain and binary.
struct memo_codec_st {
    get_variant_fn get;
    decltype(field_setters_st::set_string) set;
    get_variant_fn get_binary;
    decltype(field_setters_st::set_string) set_binary;
};

// The binary pair stores as Charset::binary but reads with the context's charset_nocptrans.
memo_codec_st const memo_M = {get_variant_from_memo_field, set_memo_field_from_string,
                              get_variant_from_memo_field_nocptrans,
                              set_memo_field_from_string_nocptrans};
memo_codec_st const memo_W = {get_variant_from_blob_field, set_blob_field_from_string,
                              get_variant_from_blob_field, set_blob_field_from_string};
// A binary G field can be read, but assigning a string to it throws.
memo_codec_st const memo_G30 = {get_variant_from_blob_field, set_blob_field_from_string,
                                get_variant_from_blob_field, X.set_string};
// Differs from memo_G30 in one place: a binary G field is read as text in the table's charset, not
// as a blob.
memo_codec_st const memo_G32 = {get_variant_from_blob_field, set_blob_field_from_string,
                                get_variant_from_memo_field, X.set_string};

template <memo_codec_st const* Codec>
void setup_memo_field(field_setup_st& st, DbfField& f) {
    require_width(f, 1);
    st.memo_fields.push_back(&f);
    f.get_memo_size = get_fpt_memo_size;
    fill_fn fill;
    // Filler and pointer format must agree: four zero bytes, or blanks read as decimal text, both
    // give block 0, which load_memo takes as the empty value.
    if (f.width == 4) {
        fill = fill_with_zero;
        f.set_memo_block = set_memo_block_integer4;
        f.get_memo_block = get_integer_from_integer4;
    } else {
        fill = fill_with_space;
        f.set_memo_block = set_memo_block_numeric;
        f.get_memo_block = get_integer_from_numeric;
    }
    field_setters_st s = X;
    s.set_string = f.is_binary ? Codec->set_binary : Codec->set;
    install(f, fill, f.is_binary ? Codec->get_binary : Codec->get, s);
}

// The getter stays get_variant_impossible, so setup_field accepts this field only when it is
// marked as a system field. A second one, or another name, counts as corruption.
void setup_nullflags_field(field_setup_st& st, DbfField& f) {
    if (std::strcmp(f.name, "_NullFlags") != 0 || st.nullflags != nullptr)
        throw dbf_error_file_corruption();
    st.nullflags = &f;
    f.fill = fill_nothing;
}

// The comma fold runs the steps left to right, which fixes the bit order: a nullable V field met
// at counter 3 gets length bit 3 and null bit 4.
template <setup_fn... Steps>
void chain(field_setup_st& st, DbfField& f) {
    (Steps(st, f), ...);
}

constexpr setup_fn generic_D = setup_generic_field<&codec_D>;
constexpr setup_fn generic_L = setup_generic_field<&codec_L>;
constexpr setup_fn generic_N = setup_generic_field<&codec_N>;
constexpr setup_fn generic_Y = setup_generic_field<&codec_Y>;
constexpr setup_fn generic_T = setup_generic_field<&codec_T>;
constexpr setup_fn generic_B = setup_generic_field<&codec_B>;
constexpr setup_fn generic_I = setup_generic_field<&codec_I>;
constexpr setup_fn generic_Q = setup_generic_field<&codec_Q>;

// ---- the three tables ----

setup_row_st const dbase_setup_map[] = {
    {'C', setup_char_field},
    {'D', generic_D},
    {'F', generic_N},
    {'L', generic_L},
    {'M', setup_memo_field<&memo_M>},
    {'N', generic_N},
};

#define TARVOKIT_V30_ROWS(G_CODEC)                                        \
    {'0', setup_nullflags_field},                                         \
    {'B', chain<setup_nullbit, generic_B>},                               \
    {'C', chain<setup_nullbit, setup_char_field>},                        \
    {'D', chain<setup_nullbit, generic_D>},                               \
    {'F', chain<setup_nullbit, generic_N>},                               \
    {'G', chain<setup_nullbit, setup_memo_field<G_CODEC>>},               \
    {'I', chain<setup_nullbit, setup_autoinc, generic_I>},                \
    {'L', chain<setup_nullbit, generic_L>},                               \
    {'M', chain<setup_nullbit, setup_memo_field<&memo_M>>},               \
    {'N', chain<setup_nullbit, generic_N>},                               \
    {'T', chain<setup_nullbit, generic_T>},                               \
    {'W', chain<setup_nullbit, setup_memo_field<&memo_W>>},               \
    {'Y', chain<setup_nullbit, generic_Y>}

// Has no Q or V row, so setup_field throws for those letters in such a table.
setup_row_st const v30_setup_map[] = {TARVOKIT_V30_ROWS(&memo_G30)};

setup_row_st const v32_setup_map[] = {
    TARVOKIT_V30_ROWS(&memo_G32),
    {'Q', chain<setup_varbit, setup_nullbit, generic_Q>},
    {'V', chain<setup_varbit, setup_nullbit, setup_varchar_field>},
};

#undef TARVOKIT_V30_ROWS

template <size_t N>
setup_fn find_in(setup_row_st const (&table)[N], char letter) {
    for (auto const& row : table)
        if (row.letter == letter) return row.setup;
    return nullptr;
}

setup_fn find_setup(FieldSetupMap map, char letter) {
    switch (map) {
    case FieldSetupMap::dbase: return find_in(dbase_setup_map, letter);
    case FieldSetupMap::v30: return find_in(v30_setup_map, letter);
    case FieldSetupMap::v32: return find_in(v32_setup_map, letter);
    case FieldSetupMap::none: break;
    }
    return nullptr;
}

}  // namespace

// Call once for each field, in table order, with the same st, which carries the bit counter and
// the field lists. It leaves f.active alone: set_field_readonly or set_field_readwrite must follow
// before values are set.
void setup_field(field_setup_st& st, DbfField& f) {
    setup_fn setup = find_setup(st.map, f.type);
    if (setup == nullptr) throw dbf_error_field_name_dup_or_inv();
    // These defaults must come before setup runs: steps replace only what their type supports, and
    // install reads set_null back out of configured.
    f.fill = fill_nothing;
    f.get_variant = get_variant_impossible;
    f.get_chars = get_chars_from_variant;
    f.get_memo_size = get_memo_size_impossible;
    f.configured = impossible_setters;
    f.reads_without_error = false;
    setup(st, f);
    // Only the table's own fields (_NullFlags) have no reader; one that a
    // damaged descriptor makes visible could not be read, so the table is.
    if (!f.is_system && f.get_variant == get_variant_impossible) throw dbf_error_file_corruption();
}

// configured is left as it was, so set_field_readwrite can bring the real setters back.
void set_field_readonly(DbfField& f) { f.active = readonly_setters; }

void set_field_readwrite(DbfField& f) { f.active = f.configured; }

}  // namespace tarvokit

// Actions of the constant, literal, free-text and column-definition rules.
#include "frontend/grammar/constants_actions.h"

#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "values/date.h"

namespace tarvokit::grammar {
namespace {

// Turns literals, free text and column definitions into the semantic values of the grammar. Digit
// rules first collect pieces, the integer, money and decimal actions convert them to a value
// paired with its text, and the constant actions wrap that value in a node. Each constant keeps
// its source pieces beside the node, so a larger phrase can reuse them as text. A number or date
// that cannot be converted sends a semantic error but still yields a value, so the parse goes on.
// Options and columns are built the same way, with owners released once the new node holds their
// contents.
Text text_of_pieces(Pieces pieces) {
    TextBuilder b;
    for (Piece const& p : pieces) b.add(p);
    return b.take();
}

// Hands both owners over to the raw semantic value. It cannot throw, so callers use it as their
// last step, when nothing after it could leak the node or the text.
void set_constant(XBASESTYPE* out, Own<Operand> node, Text text) noexcept {
    out->expr = release(std::move(node), std::move(text));
}

// A Const_Datetime holds the bit pattern of a datetime_st.
int64_t datetime_bits(datetime_st value) noexcept {
    int64_t bits;
    static_assert(sizeof bits == sizeof value);
    // Copied byte by byte because reading a datetime_st through an int64_t pointer would break the
    // aliasing rules; the assertion above keeps the sizes equal.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The calendar fields as written must come back from the day number: a date
// that serial_julian_date runs on (February 30th) is refused.
bool same_date(int64_t year, int64_t month, int64_t day, date_st date) {
    int y, m, d;
    unserial_julian_date(date, &y, &m, &d);
    // Compared with the full 64-bit fields, which also catches a year that was narrowed to int on
    // the way in: 4294969320 narrows to 2024, comes back as 2024 and does not match.
    return y == year && m == month && d == day;
}

}  // namespace

void null_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Pieces pieces) {
    TARVOKIT_TRACE();
    Text text = text_of_pieces(pieces);
    send_class(ctx, SYNTAXINFO_NUMBER, span);
    set_constant(out, std::make_unique<Const_Null>(span), std::move(text));
}

void logical_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, bool value,
                      Pieces pieces) {
    TARVOKIT_TRACE();
    Text text = text_of_pieces(pieces);
    send_class(ctx, SYNTAXINFO_NUMBER, span);
    set_constant(out, std::make_unique<Const_Logical>(span, value), std::move(text));
}

void integer_constant(Context const& ctx, XBASESTYPE* out, Loc const& at, IntegerText value) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_NUMBER, at);
    set_constant(out, std::make_unique<Const_Integer>(at, value.value), std::move(value.text));
}

void numeric_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& at,
                      NumericText value) {
    TARVOKIT_TRACE();
    // The class is reported at the number itself, while the node covers the whole span given by
    // the rule.
    send_class(ctx, SYNTAXINFO_NUMBER, at);
    set_constant(out, std::make_unique<Const_Numeric>(span, &value.value), std::move(value.text));
}

void money_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& at,
                    MoneyText value) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_NUMBER, at);
    set_constant(out, std::make_unique<Const_Money>(span, &value.value), std::move(value.text));
}

void binary_constant(Context const& ctx, XBASESTYPE* out, Loc const& at, Piece const& piece) {
    TARVOKIT_TRACE();
    Text text = text_of(piece);
    send_class(ctx, SYNTAXINFO_NUMBER, at);
    set_constant(out, Own<Operand>(ctx.scanner->create_binary_const_string(at, piece)),
                 std::move(text));
}

void utf32_string(Context const& ctx, XBASESTYPE* out, Piece const& prefix, Expr string) {
    TARVOKIT_TRACE();
    // The cast is unchecked: the rule must pass a string whose node is a Const_String. The value
    // is converted in place, so the node keeps the location it had without the prefix.
    auto* constant = static_cast<Const_String*>(string.node.get());
    constant->value.convert(Charset::utf32le, ConNone, CstranSubstitute);
    Text text = text_of(prefix, string.text);
    set_constant(out, std::move(string.node), std::move(text));
}

void quoted_string(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& open,
                   Loc const& inner_at, Words inner, Piece const& close) {
    TARVOKIT_TRACE();
    // The node must be made before the text is joined, because text_of moves the inner pieces out
    // and leaves inner.text null. The node gets the location between the quotes; the class event
    // below covers the quotes too.
    Own<Operand> node(ctx.scanner->create_const_string(inner_at, *inner.text));
    Text text = text_of(open, inner.text, close);
    send_class(ctx, SYNTAXINFO_NUMBER, span);
    set_constant(out, std::move(node), std::move(text));
}

void empty_quoted_string(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& open,
                         Piece const& close) {
    TARVOKIT_TRACE();
    // With nothing between the quotes there is no piece to take a charset from, so the opening
    // quote supplies it, and the node is located at the whole span.
    auto node = std::make_unique<Const_String>(span, String(size_t{0}, open.charset));
    Text text = text_of(open, close);
    send_class(ctx, SYNTAXINFO_NUMBER, span);
    set_constant(out, std::move(node), std::move(text));
}

void start_pieces(XBASESTYPE* out, Piece const& piece) { out->pieces = text_of(piece).release(); }

void append_piece(XBASESTYPE* out, Words list, Piece const& piece) {
    out->pieces = extend(std::move(list.text), piece).release();
}

void pieces_of(XBASESTYPE* out, Pieces pieces) { out->pieces = text_of_pieces(pieces).release(); }

void decimal_digits(XBASESTYPE* out, Words before, Piece const& point, Words after) {
    // A null list on either side is accepted and adds nothing, so digits may be missing before or
    // after the point.
    out->pieces = extend(std::move(before.text), point, after.text).release();
}

namespace {

// The source pieces of a {^yyyy-mm-dd ...} literal's date part, in order.
void add_date_text(TextBuilder& b, Pieces p1, IntegerText& year, Pieces p2, IntegerText& month,
                   Pieces p3, IntegerText& day, Pieces p4) {
    // Pieces are copied but the number texts are moved, so year.text, month.text and day.text are
    // null afterwards. Their values stay readable, and the callers convert those next.
    for (Piece const& p : p1) b.add(p);
    b.add(year.text);
    for (Piece const& p : p2) b.add(p);
    b.add(month.text);
    for (Piece const& p : p3) b.add(p);
    b.add(day.text);
    for (Piece const& p : p4) b.add(p);
}

}  // namespace

void date_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Pieces p1,
                   IntegerText year, Pieces p2, IntegerText month, Pieces p3, IntegerText day,
                   Pieces p4) {
    TARVOKIT_TRACE();
    TextBuilder b;
    add_date_text(b, p1, year, p2, month, p3, day, p4);

    send_class(ctx, SYNTAXINFO_NUMBER, span);
    date_st date{0};
    int error = serial_julian_date(static_cast<int>(year.value), static_cast<unsigned>(month.value),
                                   static_cast<unsigned>(day.value), &date);
    // The date is read back only when the conversion succeeded. Either failure reports one error
    // at the whole literal and falls back to day 0, the same value as an empty date.
    if (error != 0 || !same_date(year.value, month.value, day.value, date)) {
        send_error(ctx, span);
        date.day = 0;
    }
    set_constant(out, std::make_unique<Const_Date>(span, date.day), b.take());
}

void empty_date_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Words text) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_NUMBER, span);
    set_constant(out, std::make_unique<Const_Date>(span, 0), std::move(text.text));
}

void datetime_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Pieces p1,
                       IntegerText year, Pieces p2, IntegerText month, Pieces p3, IntegerText day,
                       Pieces p4, IntegerText hour, Pieces p5, IntegerText minute, Pieces p6,
                       IntegerText second, Pieces p7) {
    TARVOKIT_TRACE();
    TextBuilder b;
    add_date_text(b, p1, year, p2, month, p3, day, p4);
    b.add(hour.text);
    for (Piece const& p : p5) b.add(p);
    b.add(minute.text);
    for (Piece const& p : p6) b.add(p);
    b.add(second.text);
    for (Piece const& p : p7) b.add(p);

    send_class(ctx, SYNTAXINFO_NUMBER, span);
    datetime_st value{0, 0};
    int error = serial_julian_date(
        static_cast<int>(year.value), static_cast<unsigned>(month.value),
        static_cast<unsigned>(day.value), static_cast<unsigned>(hour.value),
        static_cast<unsigned>(minute.value), static_cast<unsigned>(second.value), &value);
    // Only the calendar part is read back; for hour, minute and second the error code alone
    // decides.
    if (error != 0 || !same_date(year.value, month.value, day.value, date_st{value.day})) {
        send_error(ctx, span);
        // Both halves are cleared, so a refused date does not keep a valid time of day.
        value = datetime_st{0, 0};
    }
    set_constant(out, std::make_unique<Const_Datetime>(span, datetime_bits(value)), b.take());
}

void empty_datetime_constant(Context const& ctx, XBASESTYPE* out, Loc const& span, Words text) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_NUMBER, span);
    set_constant(out, std::make_unique<Const_Datetime>(span, 0), std::move(text.text));
}

void decimal_integer(Context const& ctx, XBASESTYPE* out, Loc const& span, Words digits) {
    TARVOKIT_TRACE();
    int64_t value = 0;
    // A failure does not stop the action: the error goes out and the value, 0 unless
    // create_integer changed it, is passed on with its digits.
    if (!ctx.scanner->create_integer(*digits.text, value)) send_error(ctx, span);
    out->integer = {value, digits.text.release()};
}

void hex_integer(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& piece) {
    TARVOKIT_TRACE();
    Text text = text_of(piece);
    int64_t value = 0;
    if (!ctx.scanner->create_integer_from_hex(*text, value)) send_error(ctx, span);
    out->integer = {value, text.release()};
}

void negative_integer(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& minus,
                      Words digits) {
    TARVOKIT_TRACE();
    // The minus joins the digits before conversion, so the sign is part of what create_integer
    // reads. The magnitude 9223372036854775808 does not fit an int64_t, though its negative does.
    // From here on the digits are reachable only through text.
    Text text = text_of(minus, digits.text);
    int64_t value = 0;
    if (!ctx.scanner->create_integer(*text, value)) send_error(ctx, span);
    out->integer = {value, text.release()};
}

void money_literal(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& dollar,
                   Piece const& blank, Words digits) {
    TARVOKIT_TRACE();
    money_type_st value{0, 0, 0};
    // Converts the digits alone, and before text_of below moves them in behind the dollar sign and
    // the blank.
    if (!ctx.scanner->create_money(*digits.text, value)) {
        send_error(ctx, span);
        // Drops anything a failed conversion may have left, so the literal counts as zero.
        value = money_type_st{0, 0, 0};
    }
    Text text = text_of(dollar, blank, digits.text);
    out->money = {value, text.release()};
}

void decimal_literal(Context const& ctx, XBASESTYPE* out, Loc const& span, Words digits) {
    TARVOKIT_TRACE();
    numeric_type_st value{0.0, 0};
    if (!ctx.scanner->create_numeric(*digits.text, value)) send_error(ctx, span);
    out->numeric = {value, digits.text.release()};
}

void flag_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& span,
                 Loc const& keyword_at) {
    TARVOKIT_TRACE();
    auto option = std::make_unique<Option>(String::fromBytes(name, Charset::ascii), span);
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    out->option = option.release();
}

// Without a Context this overload sends no class event; the rule has to report the keyword itself
// if it wants one.
void flag_option(XBASESTYPE* out, char const* name, Loc const& span) {
    TARVOKIT_TRACE();
    out->option = new Option(String::fromBytes(name, Charset::ascii), span);
}

void value_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& span,
                  Loc const& keyword_at, Expr value) {
    TARVOKIT_TRACE();
    // Located at the given span, unlike assigned_option, whose option takes its place from the
    // value.
    auto option =
        std::make_unique<Option>(String::fromBytes(name, Charset::ascii), span, value.node.get());
    value.node.release();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    out->option = option.release();
}

void not_null_option(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& not_at,
                     Loc const& null_at) {
    TARVOKIT_TRACE();
    auto option = std::make_unique<Option>(String::fromBytes("NOT", Charset::ascii), span);
    // The class of NULL goes out before that of NOT, the reverse of the written order, so
    // receivers must not expect events sorted by location.
    send_class(ctx, SYNTAXINFO_KEYWORD, null_at);
    send_class(ctx, SYNTAXINFO_KEYWORD, not_at);
    out->option = option.release();
}

void start_options(XBASESTYPE* out, Take<Option> option) {
    auto list = std::make_unique<option_ptr_list>();
    // The list is still empty, so no name can repeat and no callback is needed.
    list->push(option.get(), nullptr, nullptr);
    option.release();
    out->options = list.release();
}

void push_option(Context const& ctx, XBASESTYPE* out, Take<option_ptr_list> list,
                 Take<Option> option) {
    // Here the real callback goes along, so that a repeated option can be reported, unlike in
    // push_unreported.
    list->push(option.get(), ctx.callback, ctx.user);
    option.release();
    out->options = list.release();
}

void empty_options(XBASESTYPE* out) { out->options = new option_ptr_list(); }

namespace {

void finish_column(XBASESTYPE* out, Own<ColumnDefinition> column, Take<option_ptr_list>& options,
                   Expr& name) {
    // The column already holds these pointers, so the owners let go without deleting. Call this
    // only after the constructor has returned; before that, the owners are what frees the parts if
    // it throws.
    options.release();
    name.node.release();
    out->column = column.release();
}

}  // namespace

void column(Context const& ctx, XBASESTYPE* out, int code, Expr name, Loc const& type_at,
            Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, type_at);
    auto column = std::make_unique<ColumnDefinition>(static_cast<uint8_t>(code), name.node.get(),
                                                     options.get());
    finish_column(out, std::move(column), options, name);
}

void column_width(Context const& ctx, XBASESTYPE* out, int code, Expr name, Loc const& type_at,
                  Expr width, Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, type_at);
    auto column = std::make_unique<ColumnDefinition>(static_cast<uint8_t>(code), name.node.get(),
                                                     width.node.get(), options.get());
    // finish_column lets go of the name and the options only, so the width must be released here
    // or it would be deleted twice.
    width.node.release();
    finish_column(out, std::move(column), options, name);
}

void column_width_decimals(Context const& ctx, XBASESTYPE* out, int code, Expr name,
                           Loc const& type_at, Expr width, Expr decimals,
                           Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, type_at);
    auto column = std::make_unique<ColumnDefinition>(static_cast<uint8_t>(code), name.node.get(),
                                                     width.node.get(), decimals.node.get(),
                                                     options.get());
    width.node.release();
    decimals.node.release();
    finish_column(out, std::move(column), options, name);
}

void column_decimals(Context const& ctx, XBASESTYPE* out, int code, Expr name,
                     Loc const& type_at, Loc const& paren_at, Expr decimals,
                     Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, type_at);
    // Decimals without a width: a null constant at the parenthesis fills the width argument, so
    // the same constructor serves as in column_width_decimals.
    auto no_width = std::make_unique<Const_Null>(paren_at);
    auto column = std::make_unique<ColumnDefinition>(static_cast<uint8_t>(code), name.node.get(),
                                                     no_width.get(), decimals.node.get(),
                                                     options.get());
    no_width.release();
    decimals.node.release();
    finish_column(out, std::move(column), options, name);
}

void start_columns(XBASESTYPE* out, Take<ColumnDefinition> column) {
    out->columns = list_of<ColumnDefinition>(std::move(column)).release();
}

void append_column(XBASESTYPE* out, Take<ptr_list<ColumnDefinition>> list,
                   Take<ColumnDefinition> column) {
    // Added at the end, so the list keeps the order in which the columns were reduced.
    list->push_back(std::move(column));
    out->columns = list.release();
}

}  // namespace tarvokit::grammar

// The source text kept beside expression nodes: commands that take an
// expression as its exact text (INDEX ON, SET FILTER TO ...) rely on the
// pieces being every token of the phrase, in order, blanks included. The
// grammar actions are driven directly here with the pieces of a tokenized
// line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/grammar/expressions_actions.h"
#include "frontend/grammar/names_actions.h"
#include "frontend/tokenizer.h"
#include "tarvokit/charset.h"

using namespace tarvokit;
using namespace tarvokit::grammar;

namespace {

class ActionText : public ::testing::Test {
protected:
    // Tokenizes `text`; piece(i) is the i-th token, blank() an absent blank.
    void tokens_of(std::string const& text) {
        source = text;
        tokens.clear();
        tokenize(source.data(), source.data() + source.size(), Charset::utf8, &tokens);
    }
    Piece piece(size_t i) const {
        token_st const& t = tokens.at(i);
        return Piece{t.begin, t.end, t.charset, t.byte_length};
    }
    static Piece blank() { return Piece{nullptr, nullptr, nullptr, 0}; }
    Loc at(size_t i) const { return tokens.at(i).location; }

    // A variable operand made by the action of var_name over token i.
    Expr var(size_t i) {
        XBASESTYPE v;
        variable(ctx, &v, at(i), at(i), piece(i));
        return Expr(v.expr);
    }

    static std::string text_of(XBASESTYPE const& v) {
        std::string out;
        for (Piece const& p : v.expr.text->pieces) out.append(p.begin ? p.begin : "", p.byte_length);
        return out;
    }
    static size_t pieces_of(XBASESTYPE const& v) { return v.expr.text->pieces.size(); }
    static void release(XBASESTYPE& v) {
        delete v.expr.value;
        free_text(v.expr.text);
    }

    std::string source;
    std::vector<token_st> tokens;
    Scanner scanner{nullptr_token(), nullptr_token(), token_st{}};
    Context ctx{&scanner, nullptr, nullptr};

private:
    static token_st* const& nullptr_token() {
        static token_st* none = nullptr;
        return none;
    }
};

}  // namespace

TEST_F(ActionText, BinaryKeepsBothBlankRunsAsWritten) {
    tokens_of("a  +  b");  // a, blank, +, blank, b
    XBASESTYPE v;
    binary(ctx, &v, at(0), BinaryOperator::Add, var(0), piece(1), at(2), piece(2), piece(3), var(4));
    EXPECT_EQ(text_of(v), "a  +  b");
    EXPECT_EQ(pieces_of(v), 5u);
    release(v);
}

TEST_F(ActionText, AbsentBlanksAddEmptyPieces) {
    tokens_of("a+b");
    XBASESTYPE v;
    binary(ctx, &v, at(0), BinaryOperator::Add, var(0), blank(), at(1), piece(1), blank(), var(2));
    EXPECT_EQ(text_of(v), "a+b");
    EXPECT_EQ(pieces_of(v), 5u);  // a, "", +, "", b
    release(v);
}

TEST_F(ActionText, NestedPhrasesMoveTheirTextIn) {
    tokens_of("( -x )");  // (, blank, -, x, blank, )
    XBASESTYPE negated;
    prefix(ctx, &negated, at(2), UnaryOperator::Negate, at(2), piece(2), blank(), var(3));
    XBASESTYPE v;
    parens(&v, at(0), piece(0), piece(1), Expr(negated.expr), piece(4), piece(5));
    EXPECT_EQ(text_of(v), "( -x )");
    release(v);
}

TEST_F(ActionText, CallsAndIndexedNames) {
    tokens_of("f( x )");  // f, (, blank, x, blank, )
    XBASESTYPE items;
    start_operands(&items, var(3));
    XBASESTYPE list;
    operand_list_of(&list, at(3), Operands(items.operands));
    XBASESTYPE v;
    call(ctx, &v, at(0), at(0), piece(0), blank(), piece(1), piece(2), Expr(list.expr), piece(4),
         piece(5));
    EXPECT_EQ(text_of(v), "f( x )");
    release(v);
}

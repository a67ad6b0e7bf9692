// Corpus of the control-flow, error and program-call statements: IF, DO
// WHILE, DO CASE, FOR, FOR EACH, SCAN, TRY, WITH, RETURN, ERROR, THROW,
// ASSERT, CANCEL, SUSPEND and DO of a program file.
#include <gtest/gtest.h>

#include "frontend/option.h"
#include "frontend/statement.h"
#include "parse_harness.h"

using namespace parse_test;
using namespace tarvokit;

// Checks that a control-flow line, parsed on its own, gives the right statement node, so CASE or
// ENDTRY needs no open block around it. Table-driven tests compare the rendered tree and, where a
// row gives them, the events. Where the rendering is too coarse or a source position matters, a
// test casts the statement to its node class and reads the fields, or looks up an option by name.
// Such pointers lead into the parse outcome, which must outlive them.
TEST(GrammarControl, Conditions) {
    // Events follow the order in which parts are completed, not the order of the text: IF x > 1
    // reports both operands, then the operator, then IF. Keywords are quoted as typed, so a
    // lower-case if stays lower case. THEN is optional and leaves no trace in the tree.
    Accepted cases[] = {
        {STATEMENT, "IF x > 1", "IF({x > 1})", "V:x L:1 O:> K:IF"},
        {STATEMENT, "IF x THEN", "IF(x)", "V:x K:IF K:THEN"},
        {STATEMENT, "if(x)then\n", "IF((x))", "V:x K:if K:then"},
        {STATEMENT, "DO WHILE !EOF()", "DO_WHILE(not(EOF()))", "F:EOF O:! K:DO K:WHILE"},
        {STATEMENT, "DO  WHILE .T.  ", "DO_WHILE(.T.)", "L:.T. K:DO K:WHILE"},
        {STATEMENT, "DO CASE", "DO_CASE", "K:DO K:CASE"},
        {STATEMENT, "CASE n = 1", "CASE({n = 1})", "V:n L:1 O:= K:CASE"},
        {STATEMENT, "OTHERWISE", "OTHERWISE", "K:OTHERWISE"},
        {STATEMENT, "ENDCASE", "ENDCASE", "K:ENDCASE"},
        // The keyword statement ranks above a call of a function named so.
        {STATEMENT, "CASE(x)", "CASE((x))", "V:x K:CASE"},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarControl, Loops) {
    // A lone loop variable is stored as VALUE, the same option that the VALUE keyword fills.
    // Options render in name order rather than typing order, so REST NOOPTIMIZE comes out as
    // NOOPTIMIZE, REST. A repeated clause keeps its first value, yet the events of the dropped one
    // remain. The error of a repeated FOR in SCAN covers the clause, FOR b, while that of a
    // repeated KEY covers the keyword alone.
    Accepted cases[] = {
        {STATEMENT, "FOR EACH x IN coll", "FOR_EACH{IN=coll, VALUE=x}", "V:x V:coll K:FOR K:EACH K:IN"},
        {STATEMENT, "FOR EACH o IN this.items FOXOBJECT",
         "FOR_EACH{FOXOBJECT, IN=path{this items}, VALUE=o}",
         "V:o K:this K:FOXOBJECT K:FOR K:EACH K:IN"},
        {STATEMENT, "FOR EACH x IN a  \n", "FOR_EACH{IN=a, VALUE=x}", nullptr},
        {STATEMENT, "FOR EACH KEY k VALUE v IN m", "FOR_EACH{IN=m, KEY=k, VALUE=v}",
         "V:k K:KEY V:v K:VALUE V:m K:FOR K:EACH K:IN"},
        {STATEMENT, "FOR EACH VALUE v IN m FOXOBJECT", "FOR_EACH{FOXOBJECT, IN=m, VALUE=v}", nullptr},
        // A repeated binding is reported at its keyword and the first one kept.
        {STATEMENT, "FOR EACH KEY a KEY b IN m", "FOR_EACH{IN=m, KEY=a}",
         "V:a K:KEY V:b K:KEY E:KEY V:m K:FOR K:EACH K:IN"},
        {STATEMENT, "SCAN", "SCAN{}", "K:SCAN"},
        {STATEMENT, "SCAN FOR x > 1 WHILE !EOF()", "SCAN{FOR={x > 1}, WHILE=not(EOF())}",
         "V:x L:1 O:> K:FOR F:EOF O:! K:WHILE K:SCAN"},
        {STATEMENT, "SCAN REST NOOPTIMIZE", "SCAN{NOOPTIMIZE, REST}", "K:REST K:NOOPTIMIZE K:SCAN"},
        {STATEMENT, "SCAN FOR a FOR b", "SCAN{FOR=a}", "V:a K:FOR V:b K:FOR E:FOR b K:SCAN"},
        {STATEMENT, "WITH this.grid", "WITH(path{this grid})", "K:this K:WITH"},
        {STATEMENT, "WITH (x)", "WITH((x))", "V:x K:WITH"},
        {STATEMENT, "ENDWITH", "ENDWITH{}", "K:ENDWITH"},
    };
    for (auto const& c : cases) expect_accepted(c);
    // WITH needs a blank before its object: WITH(x) is a call of WITH.
    expect_accepted({STATEMENT, "WITH(x)", "ASSIGN(-, WITH(x))", nullptr});
}

TEST(GrammarControl, TryAndErrors) {
    // The CATCH forms all render as plain CATCH, so only their events differ here; CatchFields
    // checks what the node holds. ASSERT keeps its condition twice, as a tree and as source text:
    // EXPRTEXT loses the blanks around the expression but keeps those inside it.
    Accepted cases[] = {
        {STATEMENT, "TRY", "TRY", "K:TRY"},
        {STATEMENT, "CATCH", "CATCH", "K:CATCH"},
        {STATEMENT, "CATCH TO e", "CATCH", "V:e K:CATCH K:TO"},
        {STATEMENT, "CATCH TO e WHEN e.ErrorNo = 1", "CATCH", "V:e L:1 O:= K:CATCH K:TO K:WHEN"},
        {STATEMENT, "FINALLY", "FINALLY", "K:FINALLY"},
        {STATEMENT, "ENDTRY", "ENDTRY", "K:ENDTRY"},
        {STATEMENT, "THROW \"bad\"", "THROW{EXPRESSION='bad'}", "L:\"bad\" K:THROW"},
        {STATEMENT, "ERROR 1098", "ERROR{CODE=1098}", "L:1098 K:ERROR"},
        {STATEMENT, "ERROR 1098, \"text\" + x", "ERROR{CODE=1098, MESSAGE={'text' + x}}",
         "L:1098 L:\"text\" V:x O:+ K:ERROR"},
        {STATEMENT, "CANCEL", "CANCEL{}", "K:CANCEL"},
        {STATEMENT, "SUSPEND", "SUSPEND", "K:SUSPEND"},
        {STATEMENT, "ASSERT a  =  b", "ASSERT{EXPR={a = b}, EXPRTEXT='a  =  b'}", "V:a V:b O:= K:ASSERT"},
        {STATEMENT, "ASSERT  f( 1 )  \n", "ASSERT{EXPR=f(1), EXPRTEXT='f( 1 )'}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarControl, TypicalLines) {
    // These rows pin down how operators group: a comparison binds tighter than AND, and the
    // negation takes only the call after it, giving {not(EMPTY(x)) and {y > 2}}. The first operand
    // of ERROR fills CODE even when it is a string.
    Accepted cases[] = {
        {STATEMENT, "IF !EMPTY(x) AND y > 2", "IF({not(EMPTY(x)) and {y > 2}})", nullptr},
        {STATEMENT, "IF x = 1 .OR. y THEN\n", "IF({{x = 1} or y})", nullptr},
        {STATEMENT, "DO WHILE i <= 10", "DO_WHILE({i <= 10})", nullptr},
        {STATEMENT, "CASE VARTYPE(x) == 'C'", "CASE({VARTYPE(x) == 'C'})", nullptr},
        {STATEMENT, "RETURN this.nValue * 2", "RETURN({path{this nValue} * 2})", nullptr},
        {STATEMENT, "RETURN .NULL.", "RETURN(.NULL.)", nullptr},
        {STATEMENT, "RETURN -1", "RETURN(-1)", nullptr},
        {STATEMENT, "THROW CREATEOBJECT('Exception')", "THROW{EXPRESSION=CREATEOBJECT('Exception')}",
         nullptr},
        {STATEMENT, "WITH loForm.grid1", "WITH(path{loForm grid1})", nullptr},
        {STATEMENT, "ERROR 'message'", "ERROR{CODE='message'}", nullptr},
        {STATEMENT, "FOR EACH item IN THIS.aList", "FOR_EACH{IN=path{THIS aList}, VALUE=item}",
         nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarControl, ForLoops) {
    // One row per loop, with each part of the FOR node rendered separately so that a mismatch
    // names the part that went wrong.
    struct Case {
        char const* input;
        char const* counter;
        char const* from;
        char const* to;
        char const* step;
        char const* step_text;  // where the step is located
        // A null here skips the event comparison for the row.
        char const* events;
    } cases[] = {
        // Without STEP the node's step is 1, located at the statement.
        {"FOR i = 1 TO 10", "i", "1", "10", "1", "FOR i = 1 TO 10", "V:i L:1 L:10 K:FOR K:TO O:="},
        {"FOR m.i=n TO LEN(a) STEP -2\n", "M.i", "n", "LEN(a)", "-2", "-2", nullptr},
        {"FOR x = a.b TO c  STEP  d + 1  ", "x", "path{a b}", "c", "{d + 1}", "d + 1",
         "V:x V:c V:d L:1 O:+ K:STEP K:FOR K:TO O:="},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        Outcome o = parse(c.input);
        ASSERT_EQ(o.result, 0);
        auto* f = dynamic_cast<Cmd_For const*>(o.statement.get());
        // The cast gives null for any other node class, and the assertion then ends the test
        // before the fields are read.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, STMT_FOR);
        EXPECT_EQ(render(f->counter), c.counter);
        EXPECT_EQ(render(f->from), c.from);
        EXPECT_EQ(render(f->to), c.to);
        EXPECT_EQ(render(f->step), c.step);
        // The step can be followed without a null check because a loop without STEP still gets a
        // node for it. For STEP  d + 1 the location starts at d and leaves out the trailing
        // blanks.
        EXPECT_EQ(o.text_at(f->step->location), c.step_text);
        if (c.events) {
            EXPECT_EQ(o.events_text(), c.events);
        }
    }
    // TO is required. The input ends too early, so the error lies on the last token, 1.
    expect_rejected({STATEMENT, "FOR i = 1", 1, 10, "1"});
}

// Reads the two fields that the rendered CATCH hides. The target is null without TO, but the
// condition is never null in these forms: without WHEN it is the constant .T., so code that uses
// the node can evaluate it directly.
TEST(GrammarControl, CatchFields) {
    Outcome plain = parse("CATCH");
    auto* c = dynamic_cast<Cmd_CatchTo const*>(plain.statement.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->target, nullptr);
    EXPECT_EQ(render(c->when), ".T.");
    // The supplied .T. has no text of its own and takes the location of the whole statement.
    EXPECT_EQ(plain.text_at(c->when->location), "CATCH");

    Outcome to = parse("CATCH TO e\n");
    c = dynamic_cast<Cmd_CatchTo const*>(to.statement.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(render(c->target), "e");
    EXPECT_EQ(render(c->when), ".T.");

    Outcome when = parse("CATCH TO e WHEN x > 0");
    c = dynamic_cast<Cmd_CatchTo const*>(when.statement.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(render(c->target), "e");
    EXPECT_EQ(render(c->when), "{x > 0}");
}

TEST(GrammarControl, Returns) {
    // A bare RETURN yields .T. but raises no L event, since no such literal stands in the source.
    // RETURN(.F.) is the statement with an operand in parentheses, not a call. After @ a function
    // call or an object path is accepted, and the @ itself raises no event.
    Accepted cases[] = {
        {STATEMENT, "RETURN", "RETURN(.T.)", "K:RETURN"},
        {STATEMENT, "RETURN x + 1", "RETURN({x + 1})", "V:x L:1 O:+ K:RETURN"},
        {STATEMENT, "RETURN(.F.)", "RETURN((.F.))", "L:.F. K:RETURN"},
        {STATEMENT, "RETURN @ f(1)", "RETURN(@f(1))", "L:1 F:f K:RETURN"},
        {STATEMENT, "RETURN @this.items[2]", "RETURN(@path{this items[2]})", "K:this L:2 K:RETURN"},
    };
    for (auto const& c : cases) expect_accepted(c);

    Outcome bare = parse("RETURN  ");
    auto* r = dynamic_cast<Cmd_Operand const*>(bare.statement.get());
    ASSERT_NE(r, nullptr);
    // The location of the supplied value is that of the statement, trailing blanks included.
    EXPECT_EQ(bare.text_at(r->operand->location), "RETURN  ");
    Outcome ref = parse("RETURN @f()");
    r = dynamic_cast<Cmd_Operand const*>(ref.statement.get());
    ASSERT_NE(r, nullptr);
    // A by-reference operand is also located at the whole statement, not at the @ sign.
    EXPECT_EQ(ref.text_at(r->operand->location), "RETURN @f()");

    // A plain variable cannot be returned by reference.
    expect_rejected({STATEMENT, "RETURN @x", 1, 10, "x"});
}

TEST(GrammarControl, ProgramCalls) {
    // A bare word after DO is a file name, stored as a string and reported as a literal, and DO
    // case.prg is not taken for DO CASE. Parentheses switch to an expression, so (m.prog) stays a
    // path to be evaluated. WITH and IN may come in either order, and a second WITH list is
    // dropped.
    Accepted cases[] = {
        {STATEMENT, "DO main", "DO{FILENAME='main'}", "L:main K:DO"},
        {STATEMENT, "DO lib.prg", "DO{FILENAME='lib.prg'}", "L:lib.prg K:DO"},
        {STATEMENT, "DO case.prg", "DO{FILENAME='case.prg'}", "L:case.prg K:DO"},
        {STATEMENT, "DO (m.prog)", "DO{FILENAME=(M.prog)}", "K:m K:DO"},
        {STATEMENT, "DO c:\\app\\start.prg", "DO{FILENAME='c:\\app\\start.prg'}", nullptr},
        {STATEMENT, "DO report WITH 1, x", "DO{FILENAME='report', WITH=[1, x]}",
         "L:report L:1 V:x K:WITH K:DO"},
        // The IN file is read like DO's own: a dotted name is a file name, not
        // an object path.
        {STATEMENT, "DO proc IN lib", "DO{FILENAME='proc', IN='lib'}", "L:proc L:lib K:IN K:DO"},
        {STATEMENT, "DO proc IN lib.prg", "DO{FILENAME='proc', IN='lib.prg'}", "L:proc L:lib.prg K:IN K:DO"},
        {STATEMENT, "DO proc IN lib.prg WITH 1", "DO{FILENAME='proc', IN='lib.prg', WITH=[1]}", nullptr},
        {STATEMENT, "DO proc IN c:\\app\\lib.prg", "DO{FILENAME='proc', IN='c:\\app\\lib.prg'}", nullptr},
        {STATEMENT, "DO proc IN \"lib.prg\"", "DO{FILENAME='proc', IN='lib.prg'}", nullptr},
        {STATEMENT, "DO proc IN (m.f)", "DO{FILENAME='proc', IN=(M.f)}", nullptr},
        {STATEMENT, "DO proc WITH @a IN lib", "DO{FILENAME='proc', IN='lib', WITH=[@a]}", nullptr},
        {STATEMENT, "DO p WITH 1 WITH 2", "DO{FILENAME='p', WITH=[1]}", nullptr},
    };
    for (auto const& c : cases) expect_accepted(c);
}

TEST(GrammarControl, OptionLocations) {
    Outcome each = parse("FOR EACH item IN list FOXOBJECT");
    ASSERT_EQ(each.result, 0);
    // The lookup has to ignore case: value, IN and FoxObject must find options that the trees show
    // as VALUE, IN and FOXOBJECT.
    Option const* value = option_of(each, "value");
    Option const* in = option_of(each, "IN");
    Option const* fox = option_of(each, "FoxObject");
    // All three pointers are checked together because the lines below follow them.
    ASSERT_TRUE(value && in && fox);
    EXPECT_EQ(each.text_at(value->location), "item");
    EXPECT_EQ(each.text_at(in->location), "list");
    // An option with a value is located at the value, without its keyword. A flag has no value, so
    // its location is the keyword itself, here with the blank before it.
    EXPECT_EQ(each.text_at(fox->location), " FOXOBJECT");
    EXPECT_EQ(fox->value, nullptr);

    Outcome assert_line = parse("ASSERT x  >  1 \n");
    Option const* text = option_of(assert_line, "EXPRTEXT");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(assert_line.text_at(text->location), "x  >  1");
    // The statement runs through the trailing blank and the line end, while the text option above
    // stops at the last character of the expression.
    EXPECT_EQ(assert_line.text_at(assert_line.statement->location), "ASSERT x  >  1 \n");

    Outcome error = parse("ERROR 5, msg");
    Option const* message = option_of(error, "MESSAGE");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(error.text_at(message->location), "msg");
}

TEST(GrammarControl, Rejected) {
    // The last field is the text at which the error is expected. When the line ends too early it
    // is the last token read, as TO in CATCH TO; otherwise it is the first token that does not
    // fit, as x after ENDTRY.
    Rejected cases[] = {
        {STATEMENT, "ERROR", 1, 10, "ERROR"},
        {STATEMENT, "THROW", 1, 10, "THROW"},
        {STATEMENT, "CATCH TO", 1, 10, "TO"},
        {STATEMENT, "ENDTRY x", 1, 10, "x"},
        {STATEMENT, "FOR EACH x coll", 1, 10, "coll"},
    };
    for (auto const& c : cases) expect_rejected(c);
}

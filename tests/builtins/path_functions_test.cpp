// The path grammar and the path and file-name built-ins: root names,
// decomposition, joining and extensions, through the library's rows; the
// character sets of their results; the hexadecimal digit helper; canonical
// paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builtins/path_text.h"
#include "services/canonical_path.h"
#include "support/builtin_rows.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "tarvokit/value_interface.h"
#include "text/hex_digit.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Text in a stated character set, converted from UTF-8.
Arg In(char const* utf8, Charset const* cs) {
    // The closure keeps only the pointer, so the text must outlive it, as a literal does. The
    // conversion happens when the argument is pushed, not when In() is called.
    return [=](Variant& x) {
        String s(utf8);
        s.convert(cs);
        x.set(s);
    };
}

// Offers two views of the same rows: function() gives the result as tagged text, which is always
// compared in UTF-8, and charset_of() gives the character set that this text hides. The runtime is
// created without a screen.
struct PathFunctions : ::testing::Test {
    PathFunctions() : rt(Runtime::create_instance(nullptr)), stack(rt->get_main_stack()) {}
    ~PathFunctions() override {
        rt->shutdown();
        delete rt;
    }
    std::string function(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }
    // The result's character set.
    Charset const* charset_of(char const* name, std::vector<Arg> const& args) {
        // The lookup result is used unchecked, so the name must be one the library has.
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
        // The stack grows downwards. The result slot is taken first and the arguments are pushed
        // after it, so it lies beyond them and outlasts the call.
        Memvar* result = --stack->esp;
        push_args(stack, args);
        call_native(stack, f->handler, args.size(), result);
        // A result that is not text gives a null pointer. The character set has to be read before
        // the pop, which gives up the slot.
        Charset const* cs = result->value.type == type_string ? VarGetString(&result->value).get_charset() : nullptr;
        // The extra one is the result slot; popping only the arguments would leave the stack
        // unbalanced for the next call.
        pop_arguments(stack, args.size() + 1);
        return cs;
    }

    Runtime* rt;
    VmStack* stack;
};

}  // namespace

TEST(PathGrammar, RootNames) {
    // The number is the index just past the root name. "\\srv\share" gives 5, the length of
    // "\\srv", and either kind of separator will do. For "\\?\E:\x" the root is the
    // three-character prefix, not the drive behind it. A drive needs a letter, so "1:" has no
    // root, and neither have two bare separators.
    struct Case {
        char16_t const* path;
        size_t end;
    } const cases[] = {
        {u"\\\\?\\E:\\x", 3}, {u"\\\\srv\\share", 5}, {u"\\\\", 0},   {u"//srv/x", 5},
        {u"E:", 2},           {u"E:\\x", 2},          {u"\\x", 0},    {u"x", 0},
        {u"\\??\\C:", 3},     {u"\\\\.\\pipe", 3},    {u"\\\\?", 3},  {u"\\\\?\\\\x", 3},
        {u"", 0},             {u"1:", 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(root_name_end(c.path), c.end) << String(c.path).u8str();
}

TEST_F(PathFunctions, TakesNamesApart) {
    // Trailing separators are dropped from the path part unless they belong to the root, as in
    // "E:\" and "/". A stream suffix stays in the file name but is cut from stem and extension.
    // The extension starts after the last dot, and a leading dot does not count: ".profile" is all
    // stem.
    struct Case {
        char const* path;
        char const *fname, *path_part, *stem, *ext;
    } const cases[] = {
        {"E:\\dir\\file.txt", "file.txt", "E:\\dir", "file", "txt"},
        {"E:\\dir\\", "", "E:\\dir", "", ""},
        {"E:", "", "E:", "", ""},
        {"file.txt:stream", "file.txt:stream", "", "file", "txt"},
        {"E:\\file.txt", "file.txt", "E:\\", "file", "txt"},
        {"E:\\dir\\sub\\\\", "", "E:\\dir\\sub", "", ""},
        {"\\\\srv\\share\\f.txt", "f.txt", "\\\\srv\\share", "f", "txt"},
        {"a/b\\c.txt", "c.txt", "a/b", "c", "txt"},
        {"archive.tar.gz", "archive.tar.gz", "", "archive.tar", "gz"},
        {".profile", ".profile", "", ".profile", ""},
        {"..", "..", "", "..", ""},
        {"file.", "file.", "", "file", ""},
        {"/", "", "/", "", ""},
        {"", "", "", "", ""},
    };
    for (auto const& c : cases) {
        // The "C:" put in front is the tag for a text result, not a drive.
        EXPECT_EQ(function("justfname", {C(c.path)}), std::string("C:") + c.fname) << c.path;
        EXPECT_EQ(function("justpath", {C(c.path)}), std::string("C:") + c.path_part) << c.path;
        EXPECT_EQ(function("juststem", {C(c.path)}), std::string("C:") + c.stem) << c.path;
        EXPECT_EQ(function("justext", {C(c.path)}), std::string("C:") + c.ext) << c.path;
    }
    // The text ends at a NUL.
    Arg with_nul = [](Variant& x) { x.set(String::fromBytes("a\0b.txt", 7, Charset::utf8)); };
    // The seven bytes are passed with their length, so the NUL reaches the built-in and the cut is
    // made there: "a" remains, and the ".txt" behind it is ignored.
    EXPECT_EQ(function("justfname", {with_nul}), "C:a");
    EXPECT_EQ(function("justext", {with_nul}), "C:");
}

TEST_F(PathFunctions, AddsSeparatorsAndExtensions) {
    // Nothing is added after an empty text or a bare "E:". FORCEEXT accepts the extension with or
    // without its dot, removes the old one for an empty text, and answers empty when there is no
    // file name. DEFAULTEXT leaves "b." alone, since it already has a dot. FORCEPATH takes the
    // separator from the new path, so "E:\a\b.txt" with "x" becomes "x/b.txt".
    struct Case {
        char const* function;
        char const *path, *other, *shown;
    } const cases[] = {
        {"addbs", "E:\\dir", nullptr, "C:E:\\dir\\"},
        {"addbs", "E:\\dir\\", nullptr, "C:E:\\dir\\"},
        {"addbs", "dir/", nullptr, "C:dir/"},
        {"addbs", "E:", nullptr, "C:E:"},
        {"addbs", "", nullptr, "C:"},
        // The separator added is the one the text uses (its last), else "/".
        {"addbs", "sub", nullptr, "C:sub/"},
        {"addbs", "a/b", nullptr, "C:a/b/"},
        {"addbs", "a\\b", nullptr, "C:a\\b\\"},
        {"addbs", "a\\b/c", nullptr, "C:a\\b/c/"},
        {"addbs", "a/b\\c", nullptr, "C:a/b\\c\\"},
        {"forceext", "E:\\a\\b.txt", "prg", "C:E:\\a\\b.prg"},
        {"forceext", "b", ".prg", "C:b.prg"},
        {"forceext", "b.txt", "", "C:b"},
        {"forceext", "b.", "x", "C:b.x"},
        {"forceext", ".profile", "x", "C:.profile.x"},
        {"forceext", "E:\\dir\\", "prg", "C:"},
        {"forceext", "f.txt:stream", "prg", "C:f.prg"},
        {"defaultext", "b", "prg", "C:b.prg"},
        {"defaultext", "b.txt", "prg", "C:b.txt"},
        {"defaultext", "b.", "prg", "C:b."},
        {"defaultext", "b", ".prg", "C:b.prg"},
        {"forcepath", "E:\\a\\b.txt", "D:\\x", "C:D:\\x\\b.txt"},
        {"forcepath", "b.txt", "D:", "C:D:b.txt"},
        {"forcepath", "b.txt", "", "C:b.txt"},
        {"forcepath", "E:\\a\\", "D:\\x", "C:D:\\x\\"},
        {"forcepath", "b.txt", "D:\\x/", "C:D:\\x/b.txt"},
        {"forcepath", "b.txt", "\\\\srv", "C:\\\\srv\\b.txt"},
        {"forcepath", "E:\\a\\b.txt", "x", "C:x/b.txt"},
        {"forcepath", "b.txt", "d/x", "C:d/x/b.txt"},
        {"forcepath", "b.txt", "//srv", "C://srv/b.txt"},
    };
    for (auto const& c : cases) {
        std::vector<Arg> args{C(c.path)};
        // A null `other` means the argument is left out altogether; an empty string is still
        // passed, as the FORCEEXT case with "" needs.
        if (c.other) args.push_back(C(c.other));
        EXPECT_EQ(function(c.function, args), c.shown) << c.function << " " << c.path;
    }
    EXPECT_EQ(function("addbs", {Null()}), "X");
}

TEST_F(PathFunctions, ResultsCarryTheirCharacterSets) {
    Charset const* latin = get_charset_by_name("windows-1252");
    // Fatal, because the cases below convert text to this character set.
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(function("justfname", {In("E:\\d\\\xC3\xA4.txt", latin)}), "C:\xC3\xA4.txt");
    EXPECT_EQ(charset_of("justfname", {In("E:\\d\\\xC3\xA4.txt", latin)}), latin);
    EXPECT_EQ(charset_of("justpath", {In("E:\\d\\f", latin)}), latin);
    EXPECT_EQ(charset_of("addbs", {In("d", latin)}), latin);
    // A result put together from two texts comes back as UTF-16. When DEFAULTEXT has nothing to
    // add, the input keeps its own set, and FORCEEXT without a file name answers in the runtime's
    // default set.
    EXPECT_EQ(charset_of("forceext", {In("b", latin), C("x")}), Charset::utf16le);
    EXPECT_EQ(charset_of("forcepath", {In("b", latin), C("x")}), Charset::utf16le);
    EXPECT_EQ(charset_of("defaultext", {In("b", latin), C("x")}), Charset::utf16le);
    EXPECT_EQ(charset_of("defaultext", {In("b.txt", latin), C("x")}), latin);
    EXPECT_EQ(charset_of("forceext", {In("d\\", latin), C("x")}), rt->services->default_charset);
    EXPECT_EQ(charset_of("curdir", {}), Charset::utf16le);
    EXPECT_EQ(charset_of("curexe", {}), Charset::utf16le);
}

TEST_F(PathFunctions, ReportsLocations) {
    std::string here = std::filesystem::current_path().string();
    // The answer ends in a separator, but the root directory is one already and must not get a
    // second.
    EXPECT_EQ(function("curdir", {}), "C:" + (here == "/" ? here : here + "/"));

    // This check must come before the module name is set: until then the answer is empty. The name
    // set next is given back as it stands, though no such file needs to exist.
    EXPECT_EQ(function("curexe", {}), "C:");
    rt->set_module_file_name("/no/such/dir/tarsh");
    EXPECT_EQ(function("curexe", {}), "C:/no/such/dir/tarsh");

    std::string home = function("userhomedir", {});
    // The home directory may be unknown where the tests run, and null is accepted then. Otherwise
    // the tag is checked first, since substr(2) relies on it.
    if (home != "X") {
        ASSERT_EQ(home.rfind("C:", 0), 0u);
        EXPECT_TRUE(std::filesystem::is_directory(home.substr(2))) << home;
    }
}

TEST(HexDigits, ValueOfEachDigit) {
    EXPECT_EQ(hex_digit_value(U'0'), 0);
    EXPECT_EQ(hex_digit_value(U'9'), 9);
    EXPECT_EQ(hex_digit_value(U'a'), 10);
    EXPECT_EQ(hex_digit_value(U'f'), 15);
    EXPECT_EQ(hex_digit_value(U'F'), 15);
    // 'G' and '/' are the direct neighbours of 'F' and '0', so they catch a range that is off by
    // one.
    EXPECT_EQ(hex_digit_value(U'G'), -1);
    EXPECT_EQ(hex_digit_value(U'/'), -1);
    EXPECT_EQ(hex_digit_value(U'\xFF10'), -1);  // a fullwidth digit is none
}

TEST(CanonicalPath, ResolvesExistingNames) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    write_file(dir / "sub/f.txt", "x");
    // The expected names are made canonical too, because the temporary directory may itself be
    // reached through a symbolic link.
    std::string real = std::filesystem::canonical(dir / "sub/f.txt").string();
    std::string base = std::filesystem::canonical(dir.path()).string();

    EXPECT_EQ(canonical_path(String((base + "/sub/../sub/f.txt").c_str())).u8str(), real);
    // Backslashes and different letter case must still lead to the existing name, spelled as it is
    // on disk.
    EXPECT_EQ(canonical_path(String((base + "\\Sub\\F.TXT").c_str())).u8str(), real);
    EXPECT_EQ(canonical_path(String("")).u8str(), "");
    EXPECT_EQ(error_of([&] { canonical_path(String((base + "/missing").c_str())); }), 1);
    try {
        canonical_path(String("no/such/file"));
        // Reached only if nothing was thrown; without it the test would pass without checking the
        // message.
        ADD_FAILURE();
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.message.u8str(), "File 'no/such/file' does not exist.");
    }
}

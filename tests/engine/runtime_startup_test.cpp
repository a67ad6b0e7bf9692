// The Runtime from start-up to release: locale formats, the main stack and
// stack ids, environment, arguments, SET PATH, code pages, home directory.
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "vm/objects/class_registry.h"
#include "platform/digest.h"
#include "platform/shared_object.h"
#include "builtins/builtin_library.h"
#include "services/file_handle_table.h"
#include "services/home_dir.h"
#include "vm/library.h"
#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "vm/vm_stack.h"

using namespace tarvokit;

namespace {

std::string text(String const& s) { return s.u8str(); }

// Runs a test under a given ICU default locale and restores the old one.
class LocaleGuard {
public:
    explicit LocaleGuard(char const* locale) : saved(uloc_getDefault()) { set(locale); }
    ~LocaleGuard() { set(saved.c_str()); }

private:
    static void set(char const* locale) {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(locale, &status);
    }
    std::string saved;
};

struct RuntimeHolder {
    RuntimeHolder() : rt(Runtime::create_instance(nullptr)) {}
    ~RuntimeHolder() {
        rt->shutdown();
        delete rt;
    }
    Runtime* rt;
};

std::string env(Runtime* rt, char const* name) {
    String value("unset");
    return rt->getenv(String(name), &value) ? text(value) : "<none>";
}

}  // namespace

TEST(RuntimeStartup, EnglishUnitedStatesFormats) {
    LocaleGuard locale("en_US");
    RuntimeHolder h;
    read_system_formats(h.rt->services);
    EXPECT_STREQ(h.rt->services->point_bytes, ".");
    EXPECT_EQ(h.rt->services->point_char, '.');
    EXPECT_TRUE(h.rt->services->point_is_ascii);
    EXPECT_EQ(h.rt->services->separator_char, ',');
    EXPECT_EQ(h.rt->services->system_first_weekday, 1);
    EXPECT_EQ(h.rt->services->date_format, 10);
    ASSERT_NE(h.rt->services->default_charset, nullptr);
    EXPECT_STREQ(h.rt->services->default_charset->get_row().name, "windows-1252");
    // The built-in library is registered before anything else runs.
    ASSERT_NE(h.rt->vm->builtin_library, nullptr);
    EXPECT_EQ(h.rt->vm->builtin_library->functions().size(), 252u);
    EXPECT_EQ(h.rt->vm->builtin_library->statements().size(), 71u);
    EXPECT_EQ(h.rt->vm->builtin_library->getters().size(), 85u);
    EXPECT_NE(h.rt->vm->classes.find(h.rt->vm->symbols.symbolize("collection")), nullptr);
}

TEST(RuntimeStartup, OtherLocalesGiveTheirSeparatorsAndWeekday) {
    {
        LocaleGuard locale("de_DE");
        RuntimeHolder h;
        read_system_formats(h.rt->services);
        EXPECT_STREQ(h.rt->services->point_bytes, ",");
        EXPECT_EQ(h.rt->services->separator_char, '.');
        EXPECT_EQ(h.rt->services->system_first_weekday, 2);  // Monday
    }
    {
        // Arabic (Egypt) writes the Arabic decimal separator U+066B.
        LocaleGuard locale("ar_EG");
        RuntimeHolder h;
        read_system_formats(h.rt->services);
        EXPECT_FALSE(h.rt->services->point_is_ascii);
        EXPECT_EQ(h.rt->services->point_char, 0x066B);
        EXPECT_STREQ(h.rt->services->point_bytes, "\xD9\xAB");
    }
}

// Start-up leaves the locale's number symbols and weekday unread (ICU's
// calendar and number data stay closed); the first SET SYSFORMATS or
// SET("SYSFORMATS") reads them, once.
TEST(RuntimeStartup, SystemFormatsAreReadOnFirstUse) {
    LocaleGuard locale("de_DE");
    RuntimeHolder h;
    EXPECT_STREQ(h.rt->services->point_bytes, ".");
    EXPECT_EQ(h.rt->services->separator_char, ',');
    EXPECT_EQ(h.rt->services->system_first_weekday, 1);
    EXPECT_EQ(h.rt->run_command(String("x = SET(\"SYSFORMATS\")")), 0);
    EXPECT_STREQ(h.rt->services->point_bytes, ",");
    EXPECT_EQ(h.rt->services->separator_char, '.');
    EXPECT_EQ(h.rt->services->system_first_weekday, 2);
    h.rt->services->point_char = '!';  // a second read would restore the locale's point
    read_system_formats(h.rt->services);
    EXPECT_EQ(h.rt->services->point_char, '!');
}

TEST(RuntimeStacks, MainStackIsMadeOnceAndAgainAfterShutdown) {
    RuntimeHolder h;
    VmStack* first = h.rt->get_main_stack();
    EXPECT_EQ(h.rt->get_main_stack(), first);
    EXPECT_EQ(GetRuntime(first), h.rt);
    first->window_count = 7;  // marks this stack
    h.rt->shutdown();
    EXPECT_EQ(h.rt->data->main_stack, nullptr);
    VmStack* second = h.rt->get_main_stack();
    EXPECT_EQ(second->window_count, 0u);
}

TEST(RuntimeStacks, StackIdsCountFromOneWhoeverCreatesThem) {
    RuntimeHolder h;
    EXPECT_EQ(h.rt->get_main_stack()->id, 1u);
    VmStack other(h.rt->vm, 64, 8);
    EXPECT_EQ(other.id, 2u);
    EXPECT_EQ(h.rt->create_stack_id(), 3u);
    h.rt->shutdown();
    EXPECT_EQ(h.rt->get_main_stack()->id, 4u);
}

namespace {
std::atomic<int> detach_calls{0};
void count_detach(Runtime* rt) {
    ++detach_calls;
    deattach_runtime(rt);
}
}  // namespace

TEST(RuntimeStacks, TheFileHandleTableLivesFromStartUpToShutdown) {
    Runtime* rt = Runtime::create_instance(nullptr);
    EXPECT_NE(file_handle_table_of(rt), nullptr);
    rt->shutdown();
    EXPECT_EQ(file_handle_table_of(rt), nullptr);
    delete rt;
}

TEST(RuntimeStacks, ShutdownRunsTheBuiltinDetachHookOnce) {
    Runtime* rt = Runtime::create_instance(nullptr);
    rt->vm->builtin_library->description.detach = count_detach;
    detach_calls = 0;
    rt->get_main_stack();
    rt->shutdown();
    EXPECT_EQ(detach_calls, 1);
    EXPECT_EQ(rt->data->main_stack, nullptr);
    delete rt;
    EXPECT_EQ(detach_calls, 1);  // the destructor does not run it again
}

TEST(RuntimeEnvironment, FirstOfTwoNamesEqualInAnyCaseWins) {
    RuntimeHolder h;
    char const* envp[] = {"Path=a", "PATH=b", "HOME=/home/x", "NOEQUALS", "=C:=x", "=D:=y",
                          "EMPTY=", nullptr};
    h.rt->pass_environment(envp);
    for (char const* name : {"path", "Path", "PATH"})
        EXPECT_EQ(env(h.rt, name), "a") << name;
    EXPECT_EQ(env(h.rt, "home"), "/home/x");
    EXPECT_EQ(env(h.rt, "NOEQUALS"), "<none>");
    EXPECT_EQ(env(h.rt, "EMPTY"), "");
    EXPECT_EQ(env(h.rt, ""), "C:=x");  // an entry starting with "=" has an empty name
    EXPECT_EQ(h.rt->services->environment.size(), 4u);

    // A missing name leaves the value alone.
    String value("kept");
    EXPECT_FALSE(h.rt->getenv(String("nosuch"), &value));
    EXPECT_EQ(text(value), "kept");

    h.rt->pass_environment(static_cast<char const* const*>(nullptr));
    EXPECT_TRUE(h.rt->services->environment.empty());
    EXPECT_EQ(env(h.rt, "path"), "<none>");
}

// The environment's locale chooses the default character set: UTF-8 when
// the codeset of LC_ALL, else LC_CTYPE, else LANG (the first not empty) is
// UTF-8, else the code page of ICU's locale, which tables on disk take.
TEST(RuntimeEnvironment, LocaleCodesetChoosesTheDefaultCharset) {
    LocaleGuard locale("en_US");
    struct Case {
        std::vector<char const*> env;
        char const* charset;
    } const cases[] = {
        {{"LANG=C.UTF-8"}, "utf-8"},
        {{"LANG=en_US.utf8"}, "utf-8"},
        {{"LANG=de_DE.Utf-8@euro"}, "utf-8"},
        {{"LANG=C"}, "windows-1252"},
        {{"LANG=POSIX"}, "windows-1252"},
        {{"LANG=en_US.ISO-8859-1"}, "windows-1252"},
        {{"LANG=en_US"}, "windows-1252"},
        {{"LANG=en_US.utf-16"}, "windows-1252"},
        {{}, "windows-1252"},
        {{"LC_ALL=C", "LANG=C.UTF-8"}, "windows-1252"},
        {{"LC_ALL=C.UTF-8", "LANG=C"}, "utf-8"},
        {{"LC_ALL=", "LC_CTYPE=en_US.UTF-8", "LANG=C"}, "utf-8"},
        {{"LC_CTYPE=C", "LANG=en_US.UTF-8"}, "windows-1252"},
        {{"LC_MESSAGES=C.UTF-8", "LANG=C"}, "windows-1252"},
    };
    for (Case const& c : cases) {
        RuntimeHolder h;
        std::vector<char const*> envp = c.env;
        envp.push_back(nullptr);
        h.rt->pass_environment(envp.data());
        std::string shown;
        for (char const* entry : c.env) shown += std::string(entry) + " ";
        EXPECT_STREQ(h.rt->services->default_charset->get_row().name, c.charset) << shown;
        EXPECT_STREQ(regional_charset(h.rt->services)->get_row().name, "windows-1252");
    }
    // The wide form reads the same names; passing another environment
    // chooses again.
    RuntimeHolder h;
    wchar_t const* wide[] = {L"LANG=C.UTF-8", nullptr};
    h.rt->pass_environment(wide);
    EXPECT_EQ(h.rt->services->default_charset, Charset::utf8);
    char const* plain[] = {"LANG=C", nullptr};
    h.rt->pass_environment(plain);
    EXPECT_STREQ(h.rt->services->default_charset->get_row().name, "windows-1252");
}

TEST(RuntimeEnvironment, WideEntriesAndArgumentsAreStoredAsUtf8) {
    RuntimeHolder h;
    wchar_t const* envp[] = {L"Caf\u00e9=cr\u00e8me", L"caf\u00c9=other", nullptr};
    h.rt->pass_environment(envp);
    EXPECT_EQ(env(h.rt, "CAF\xC3\x89"), "cr\xC3\xA8me");
    EXPECT_EQ(h.rt->services->environment.size(), 1u);

    wchar_t const* argv[] = {L"tarsh", L"\u00e9t\u00e9.prg", L""};
    h.rt->pass_arguments(3, argv);
    ASSERT_EQ(h.rt->services->argc, 3);
    EXPECT_STREQ(h.rt->services->argv[1], "\xC3\xA9t\xC3\xA9.prg");
    EXPECT_STREQ(h.rt->services->argv[2], "");
    EXPECT_EQ(h.rt->services->argv[3], nullptr);

    // Narrow arguments are copied unchanged and replace the earlier ones.
    char const* narrow[] = {"x\xFF"};
    h.rt->pass_arguments(1, narrow);
    ASSERT_EQ(h.rt->services->argc, 1);
    EXPECT_STREQ(h.rt->services->argv[0], "x\xFF");

    h.rt->set_module_file_name(L"/opt/t\u00e4rvo/tarsh");
    EXPECT_EQ(h.rt->services->module_file_name.string(), "/opt/t\xC3\xA4rvo/tarsh");
    h.rt->set_module_file_name("/usr/bin/tarsh");
    EXPECT_EQ(h.rt->services->module_file_name.string(), "/usr/bin/tarsh");
    // A link to the program is stored as the program's real path.
    h.rt->set_module_file_name("/proc/self/exe");
    EXPECT_EQ(h.rt->services->module_file_name, std::filesystem::read_symlink("/proc/self/exe"));
}

TEST(RuntimeSettings, SetPathKeepsOneEntryPerDirectoryInOrder) {
    RuntimeHolder h;
    auto& path = h.rt->services->search_path;
    h.rt->set_path_to(String("d/"), false);
    h.rt->set_path_to(String("d"), true);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].string(), "d");

    h.rt->set_path_to(String("a"), false);
    h.rt->set_path_to(String("b//"), true);
    h.rt->set_path_to(String("a"), true);  // a repeat keeps its first place
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].string(), "a");
    EXPECT_EQ(path[1].string(), "b");

    h.rt->set_path_to(String("b"), false);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].string(), "b");

    h.rt->set_path_to(String("/"), false);
    h.rt->set_path_to(String("//"), true);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].string(), "/");  // the root keeps its separator

    h.rt->set_path_to_null();
    EXPECT_TRUE(path.empty());
}

TEST(RuntimeSettings, UnknownCodePagesLeaveTheDefaultCharset) {
    RuntimeHolder h;
    ASSERT_TRUE(h.rt->set_codepage_by_id(1251));
    Charset const* cyrillic = h.rt->services->default_charset;
    EXPECT_STREQ(cyrillic->get_row().name, "windows-1251");
    EXPECT_FALSE(h.rt->set_codepage_by_id(12345));
    EXPECT_FALSE(h.rt->set_codepage_by_name("no-such-charset"));
    EXPECT_FALSE(h.rt->set_codepage_by_name(nullptr));
    EXPECT_EQ(h.rt->services->default_charset, cyrillic);
    ASSERT_TRUE(h.rt->set_codepage_by_name("utf-8"));
    EXPECT_EQ(h.rt->services->default_charset, Charset::utf8);
}

TEST(RuntimeHomeDir, ProfileElseHomeDriveAndHomePath) {
    NameHashMap<String> environment;
    String dir("untouched");
    EXPECT_TRUE(choose_home_dir("/home/ann", environment, dir));
    EXPECT_EQ(text(dir), "/home/ann");

    dir = String("untouched");
    EXPECT_FALSE(choose_home_dir(nullptr, environment, dir));
    environment.emplace(String("homedrive"), String("D:"));
    EXPECT_FALSE(choose_home_dir(nullptr, environment, dir));  // HOMEPATH missing
    EXPECT_EQ(text(dir), "untouched");
    environment.emplace(String("HomePath"), String("\\Users\\ann"));
    EXPECT_TRUE(choose_home_dir(nullptr, environment, dir));
    EXPECT_EQ(text(dir), "D:\\Users\\ann");
}

TEST(RuntimeHomeDir, TheUsersHomeDirectoryExists) {
    RuntimeHolder h;
    String dir;
    ASSERT_TRUE(h.rt->create_home_dir(dir));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(text(dir))));
}

// Start-up loads neither libcrypto nor the ODBC driver manager (a runtime
// with the SQL registry attached included); the first digest loads
// libcrypto. Each test runs in a process of its own, which nothing before
// has made hash or connect.
TEST(RuntimeStartup, HeavyLibrariesWaitForTheirFirstUse) {
    RuntimeHolder h;
    EXPECT_FALSE(shared_object_is_loaded("libcrypto.so.3"));
    EXPECT_FALSE(shared_object_is_loaded("libodbc.so.2"));

    unsigned char digest[16];
    ASSERT_EQ(compute_digest(DigestKind::md5, "abc", 3, digest, sizeof digest), 16u);
    EXPECT_EQ(digest[0], 0x90);  // MD5("abc") = 900150983cd24fb0...
    EXPECT_EQ(digest[15], 0x72);
    EXPECT_TRUE(shared_object_is_loaded("libcrypto.so.3"));
    EXPECT_FALSE(shared_object_is_loaded("libodbc.so.2"));
}

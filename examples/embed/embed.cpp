// A small host embedding the engine: it builds from the installed public
// headers and links the installed shared library, nothing else.
//
// usage: embed PROGRAM
//
// In the current folder it creates a runtime on the console screen, runs a
// command that creates the table people.dbf, runs PROGRAM (which fills the
// table), then reads the table back through the exported table functions and
// prints one line per record. Exit status 1 when the engine raised an error.
#include <cstdio>
#include <string>

#include "tarvokit/entry.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/tables.h"

namespace {

using namespace tarvokit;

// A character field's text without its trailing blanks.
std::string text_field(void* table, size_t field) {
    char buffer[256];
    size_t length = sizeof buffer;
    GetFieldText(table, field, buffer, &length, nullptr);
    while (length > 0 && buffer[length - 1] == ' ') --length;
    return std::string(buffer, length);
}

// Every record of people.dbf in file order (name, birth date, visits),
// printed through the screen so that it follows the program's output.
void print_people(Screen* screen, VmStack* stack) {
    void* table = OpenTable(stack, String("people.dbf"));
    size_t name = GetFieldNum(table, String("name"));
    size_t born = GetFieldNum(table, String("born"));
    size_t visits = GetFieldNum(table, String("visits"));
    for (GotoTop(stack, table); !Eof(table); Skip(stack, table, skip_forward, 1)) {
        size_t year, month, day;
        bool unused;
        GetFieldDateYMD(table, born, &year, &month, &day, &unused);
        char line[400];
        std::snprintf(line, sizeof line, "%zu: %s born %04zu-%02zu-%02zu, %d visits\n",
                      RecordNumber(table), text_field(table, name).c_str(), year, month, day,
                      GetFieldInt32(table, visits));
        PrintScreenUtf8(screen, line);
    }
    char line[64];
    std::snprintf(line, sizeof line, "%zu records\n", RecordCount(table));
    PrintScreenUtf8(screen, line);
    CloseTable(stack, table);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: embed PROGRAM\n");
        return 2;
    }
    Screen* screen = CreateScreen(0);
    Runtime* runtime = CreateRuntime(screen);
    int status = 0;
    try {
        RunCommand(runtime, String("CREATE TABLE people (name C(20), born D, visits I)"));
        RunCommand(runtime, String("USE"));
        RunProgram(runtime, String(argv[1]));
        VmStack* stack = nullptr;
        GetMainStack(runtime, &stack);
        print_people(screen, stack);
    } catch (RuntimeError const& e) {
        std::fprintf(stderr, "error %d: %s\n", static_cast<int>(e.number), e.message.u8str().c_str());
        status = 1;
    }
    ReleaseRuntime(runtime);
    ReleaseScreen(screen);
    return status;
}

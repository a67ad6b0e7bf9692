// A runtime with a recording screen that runs small program files and
// reports what they printed, for the built-ins that only make sense inside
// running programs (evaluation, error and stack reports, objects).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tarvokit/runtime.h"
#include "support/temp_dir.h"
#include "tarvokit/screen.h"

namespace tarvokit::test {

class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    std::string out, err;
};

struct ProgramFixture : ::testing::Test {
    ProgramFixture() : runtime(Runtime::create_instance(&screen)) {}
    ~ProgramFixture() override {
        runtime->shutdown();
        delete runtime;
    }

    // Runs the text as the program file `name`; the printed lines, each
    // without its surrounding blanks, empty lines left out, joined by "|".
    // The program's exit status goes to `status`.
    std::string run(std::string const& text, char const* name = "main.prg") {
        screen.out.clear();
        screen.err.clear();
        std::string path = dir / name;
        write_file(path, text);
        status = runtime->run_program(String(path.c_str()), 0, nullptr);
        std::string shown, line;
        auto flush = [&] {
            size_t b = line.find_first_not_of(' ');
            if (b != std::string::npos) {
                size_t e = line.find_last_not_of(' ');
                if (!shown.empty()) shown += '|';
                shown += line.substr(b, e - b + 1);
            }
            line.clear();
        };
        for (char c : screen.out) {
            if (c == '\n') flush();
            else if (c != '\r') line += c;
        }
        flush();
        return shown;
    }

    TempDir dir;
    RecordingScreen screen;
    Runtime* runtime;
    int status = 0;
};

// A TRY around `statement` printing the caught error's number.
inline std::string caught(std::string const& statement) {
    return "TRY\n" + statement + "\nCATCH TO e\n? e.ErrorNo\nENDTRY\n";
}

}  // namespace tarvokit::test

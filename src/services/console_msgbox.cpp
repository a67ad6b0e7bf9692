// ConsoleScreen::msgbox: a message box as a prompt on the console.
//
// The title and text are printed; an interactive screen then asks for one
// of the buttons by its key letter, the default in brackets, and reads the
// answer as a line of the screen's input.
#include "services/console_screen.h"
#include "services/file_handle.h"
#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

struct choice_st {
    int bit;
    char key;
    char const* label;
};

// In prompt order; Ignore stands before Retry.
choice_st const choices[] = {
    {1, 'o', "Ok"},     {2, 'y', "Yes"},    {4, 'n', "No"},     {8, 'c', "Cancel"},
    {16, 'a', "Abort"}, {64, 'i', "Ignore"}, {32, 'r', "Retry"}, {0, 0, nullptr},
};

char32_t first_char(String const& answer) {
    char const* cursor = answer.read();
    return answer.get_charset()->next(&cursor, answer.end());
}

}  // namespace

int ConsoleScreen::msgbox(String const& title, String const& text, int buttons,
                          int default_button, int) {
    std::string shown;
    if (title.size()) shown += title.u8str() + "\n";
    if (text.size()) shown += text.u8str() + "\n";
    if (!shown.empty()) {
        shown += "\n";
        out(String(shown.c_str()));
    }
    if (!is_interactive()) return default_button;

    std::string prompt;
    char default_key = 0;
    for (choice_st const* c = choices; c->bit; ++c) {
        if (!(buttons & c->bit)) continue;
        if (!prompt.empty()) prompt += ", ";
        bool is_default = c->bit == default_button;
        if (is_default) default_key = c->key;
        prompt += std::string(c->label) + (is_default ? "[" : "(") + c->key + (is_default ? "]" : ")");
    }
    prompt += ": ";

    for (;;) {
        out(String(prompt.c_str()));
        String answer;
        {
            ScreenInputHandle input(nullptr, this);
            input.fgets(&answer);
        }
        bool empty = answer.size() == 0;
        char32_t key = empty ? static_cast<char32_t>(default_key) : first_char(answer);
        int chosen = -1;
        for (choice_st const* c = choices; c->bit; ++c)
            if ((buttons & c->bit) && static_cast<char32_t>(c->key) == key) chosen = c->bit;
        // An empty answer without a shown default chooses nothing.
        if (chosen != -1 || (empty && key == 0)) {
            out(String("\n"));
            return chosen;
        }
        out(String("invalid input\n"));
    }
}

}  // namespace tarvokit

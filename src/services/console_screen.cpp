// ConsoleScreen: output to descriptors 1 and 2, input from descriptor 0.
#include "services/console_screen.h"

#include <unistd.h>

#include <iostream>
#include <string_view>

#include "platform/console_io.h"
#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

// A terminal reads UTF-8 whatever the output charset; anything else gets
// the bytes in `cs`. Failed writes are dropped.
void write_to_descriptor(String const& text, int fd, Charset const* cs) {
    String copy(text);
    copy.convert(os_is_terminal(fd) ? Charset::utf8 : cs, ConNone, CstranSubstitute);
    if (copy.size()) os_write_quietly(fd, copy.read(), copy.size());
}

}  // namespace

String binary_as_hex(String const& text) {
    static char const digits[] = "0123456789ABCDEF";
    String hex(2 + 2 * text.size(), Charset::ascii);
    char* p = hex.write();
    *p++ = '0';
    *p++ = 'h';
    for (char byte : std::string_view(text.read(), text.size())) {
        auto b = static_cast<unsigned char>(byte);
        *p++ = digits[b >> 4];
        *p++ = digits[b & 15];
    }
    return hex;
}

ConsoleScreen::ConsoleScreen() : output(Charset::utf8), input(Charset::utf8) {}

size_t ConsoleScreen::read(char* buffer, size_t size, size_t count, Charset const** charset) {
    if (!*charset) *charset = input;
    size_t chars = 0;
    return ReadCharsFromHandleWin(STDIN_FILENO, buffer, size, count, &chars, charset);
}

void ConsoleScreen::set_output_charset(Charset const* cs) { output = cs; }
void ConsoleScreen::set_input_charset(Charset const* cs) { input = cs; }

// The escape sequences home the cursor and erase the display; nothing is
// written when standard output is not a terminal.
void ConsoleScreen::clear() {
    static char const home_and_erase[] = "\x1b[H\x1b[2J";
    if (os_is_terminal(STDOUT_FILENO))
        os_write_quietly(STDOUT_FILENO, home_and_erase, sizeof home_and_erase - 1);
}

void ConsoleScreen::flush() {
    std::cout.flush();
    std::cerr.flush();
}

void ConsoleScreen::internal_out(String const& text) {
    if (text.get_charset() == Charset::binary)
        write_to_descriptor(binary_as_hex(text), STDOUT_FILENO, output);
    else
        write_to_descriptor(text, STDOUT_FILENO, output);
}

void ConsoleScreen::internal_err(String const& text) {
    write_to_descriptor(text, STDERR_FILENO, output);
}

Screen* CreateScreen(int flags) {
    auto* screen = new ConsoleScreen();
    screen->set_interactive((flags & 0x100) != 0);
    return screen;
}

}  // namespace tarvokit

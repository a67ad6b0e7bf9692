// ConsoleScreen: the screen of the console shell, over descriptors 0, 1, 2.
//
// A terminal gets UTF-8; redirected output gets the output charset and
// redirected input is read in the input charset. Message boxes ask on
// standard output and read the answer from the screen's own input.
#pragma once

#include "tarvokit/screen.h"

namespace tarvokit {

class ConsoleScreen final : public Screen {
public:
    ConsoleScreen();

    size_t read(char* buffer, size_t size, size_t count, Charset const** charset) override;
    void set_output_charset(Charset const* cs) override;
    void set_input_charset(Charset const* cs) override;
    int msgbox(String const& title, String const& text, int buttons, int default_button,
               int reserved) override;
    void clear() override;
    void flush() override;
    void internal_out(String const& text) override;
    void internal_err(String const& text) override;

    Charset const* output_charset() const { return output; }
    Charset const* input_charset() const { return input; }

private:
    Charset const* output;  // for redirected standard output and error
    Charset const* input;   // for redirected standard input
};

// `text` as the ascii text "0h" followed by two upper-case hexadecimal
// digits per byte: how binary values show on standard output.
String binary_as_hex(String const& text);

}  // namespace tarvokit

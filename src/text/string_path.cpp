// Conversions between String and file-system paths.
#include "tarvokit/string_path.h"

#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "text/required_pointer.h"

namespace tarvokit {

String string_from_path(std::filesystem::path const& p) {
    return string_from_path(p, Charset::utf8);
}

// `cs` names the set the path's native bytes are already in; nothing is converted here.
String string_from_path(std::filesystem::path const& p, Charset const* cs) {
    std::string const& bytes = p.native();
    return String::fromBytes(bytes.data(), bytes.size(), required(cs));
}

std::filesystem::path to_path(String const& text) {
    TARVOKIT_TRACE();
    // convert changes the String it is called on, so a copy takes the UTF-8 form.
    String copy(text);
    copy.convert(Charset::utf8, ConTerminate, CstranSubstitute);
    // size() excludes the zero ConTerminate adds, so the path gets no trailing NUL.
    return std::filesystem::path(std::string(copy.read(), copy.size()));
}

}  // namespace tarvokit

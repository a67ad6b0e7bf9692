// Options of commands: Option records and the option_ptr_list that holds
// the options of one command.
//
// The grammar stores each option under its name in capitals ("IN", "TO",
// "FOR", "TO_MEMVAR" ...); the code generator looks options up by the names
// of its command table, which may differ in case. The list therefore orders
// and compares names without regard to case, and holds at most one option
// per name: a repeated option is reported and dropped, the first one stays.
#pragma once

#include <cstddef>
#include <map>

#include "frontend/operand.h"
#include "frontend/scanner.h"  // parse_event_callback and the event codes

namespace tarvokit {

struct Option {
    // A flag option: a name and where it was written.
    Option(String name, document_location_st const& location) noexcept
        : name(static_cast<String&&>(name)), location(location), value(nullptr) {}
    Option(String name, document_location_st const& location, Operand* value) noexcept
        : name(static_cast<String&&>(name)), location(location), value(value) {}
    // Located at its value.
    Option(String name, Operand* value) noexcept
        : name(static_cast<String&&>(name)), location(value->location), value(value) {}
    ~Option() { delete value; }
    Option(Option const&) = delete;
    Option& operator=(Option const&) = delete;

    String name;
    document_location_st location;
    Operand* value;  // null for a flag option
};

// Case-insensitive order of option names.
struct OptionNameLess {
    bool operator()(String const& a, String const& b) const;
};

class option_ptr_list {
public:
    using map_type = std::map<String, Option*, OptionNameLess>;

    option_ptr_list() = default;
    // One option, inserted without a callback.
    explicit option_ptr_list(Option* first);
    ~option_ptr_list();
    option_ptr_list(option_ptr_list const&) = delete;
    option_ptr_list& operator=(option_ptr_list const&) = delete;

    // Takes the option. When an option of the same name is already held, the
    // new one is deleted and, if there is a callback, the callback receives a
    // semantic error at the new option's location. Returns the list.
    option_ptr_list* push(Option* option, parse_event_callback callback, void* user);

    // The option of that name, compared without regard to case; null if none.
    Option* find(String const& name) const;
    Option* find(char const* name) const;  // an ASCII name

    size_t size() const noexcept { return options_.size(); }
    bool empty() const noexcept { return options_.empty(); }
    map_type::const_iterator begin() const noexcept { return options_.begin(); }
    map_type::const_iterator end() const noexcept { return options_.end(); }

private:
    map_type options_;
};

}  // namespace tarvokit

// Option lists: insertion with the duplicate rule, and case-insensitive
// lookup by name.
#include "frontend/option.h"

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/trace.h"

namespace tarvokit {

bool OptionNameLess::operator()(String const& a, String const& b) const {
    // Names that compare as 0, such as "in" and "IN", are neither less than the other, so the map
    // takes them as one key.
    return Collation::unicode_machine_ci->compare(a.read(), a.end(), a.get_charset(), b.read(),
                                                  b.end(), b.get_charset()) < 0;
}

option_ptr_list::option_ptr_list(Option* first) { push(first, nullptr, nullptr); }

option_ptr_list::~option_ptr_list() {
    // The map holds raw pointers; deleting an option also deletes its value operand.
    for (auto& entry : options_) delete entry.second;
}

option_ptr_list* option_ptr_list::push(Option* option, parse_event_callback callback, void* user) {
    TARVOKIT_TRACE();
    if (options_.find(option->name) != options_.end()) {
        if (callback != nullptr) {
            // Lives on this stack frame, so a callback that keeps the error must copy it.
            error_location_st where{option->location, option->location};
            callback(user, EVENT_SEMANTIC_ERROR, parse_event_st{.error = &where}, option->location);
        }
        // Must follow the callback, which is given option->location by reference. The caller's
        // pointer dangles after a duplicate.
        delete option;
        return this;
    }
    options_.emplace(option->name, option);
    return this;
}

Option* option_ptr_list::find(String const& name) const {
    auto found = options_.find(name);
    return found == options_.end() ? nullptr : found->second;
}

Option* option_ptr_list::find(char const* name) const {
    // The temporary name lasts until the lookup returns.
    return find(String::fromBytes(name, Charset::ascii));
}

}  // namespace tarvokit

// The symbol table; see symtable.h.
#include "text/symtable.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

predefined_symbol_st const predefined_symbols[] = {
#include "text/symtable_names.inc"
    {nullptr, 0},
};

Symtable::Symtable() : next_id(first_dynamic_symbol) {
    TARVOKIT_TRACE();
    names.max_load_factor(1.0f);
    names_by_id.max_load_factor(1.0f);
    for (predefined_symbol_st const* row = predefined_symbols; row->name != nullptr; ++row) {
        String name = String::fromBytes(row->name, Charset::utf8);
        names.emplace(name, row->id);
        names_by_id.emplace(row->id, name);
    }
}

unsigned Symtable::symbolize(String name) {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = names.find(name); it != names.end()) return it->second;
    unsigned id = next_id++;
    names.emplace(name, id);
    names_by_id.emplace(id, name.upper());
    return id;
}

unsigned Symtable::symbolize(char const* name) {
    return symbolize(String::fromBytes(name, Charset::utf8));
}

String Symtable::resolve(unsigned id) const {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(lock);
    auto it = names_by_id.find(id);
    if (it == names_by_id.end()) throw_assert_failed();
    return it->second;
}

SymbolName::SymbolName() : id(0), owner(nullptr) {}

SymbolName::SymbolName(String const& name, Symtable* owner)
    : name(name), id(owner->symbolize(name)), owner(owner) {
    this->name.convert(Charset::utf8, ConTerminate, CstranSubstitute);
}

}  // namespace tarvokit

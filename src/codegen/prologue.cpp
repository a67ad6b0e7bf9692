// The parameter prologue of functions and of PARAMETERS / LPARAMETERS, and
// the option-name bit sets of column definitions.
#include <cstring>

#include "codegen/codegen.h"
#include "frontend/ast_declaration.h"
#include "frontend/option.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// Emits the code that takes over a unit's parameters, and turns option names into bit flags. Each
// parameter's definition is reduced to its name, made a symbol and given a slot in the Compiler,
// which also keeps the parameter count and memory class. Private parameters get one operation
// each, while local ones share a single operation.
String const& definition_name(Definition const* d) {
    Operand const* name = d->name;
    if (name->kind == OPERAND_VARIABLE) return static_cast<Variable const*>(name)->name;
    if (name->kind == OPERAND_NAME) return static_cast<NameOperand const*>(name)->name;
    throw assert_failed_exception();
}

}  // namespace

void create_parameters_initalization_code(std::vector<Definition*> const& parameters,
                                          ParameterMemoryClass memory_class,
                                          CompiledCodeCollection* collection, CodePath& path) {
    Compiler* compiler = path.compiler;
    if (memory_class != PARAMS_LOCAL && memory_class != PARAMS_PRIVATE)
        throw assert_failed_exception();
    compiler->parameter_count = parameters.size();
    compiler->parameter_memory_class = memory_class;
    for (Definition const* d : parameters) {
        uint32_t symbol = path.symbolize(definition_name(d));
        uint64_t slot = 0;
        compiler->compile_time_define_memvar(symbol, &slot);
        if (memory_class == PARAMS_PRIVATE)
            collection->push_unlocated(new VmOpInitParameter(slot, symbol));
        else
            path.declared[symbol] = true;
    }
    if (memory_class == PARAMS_LOCAL) {
        // A method counts one more than its declared parameters, so two give 3. The operation goes
        // to the compiler's own code, not to the collection passed in.
        uint64_t count = compiler->parameter_count + ((compiler->mode & MODE_METHOD) ? 1 : 0);
        compiler->code.push_unlocated(new VmOpInitLParameters(count));
    }
}

uint64_t bitflags_from_names(char const* names, option_ptr_list const& options) {
    uint64_t flags = 0;
    unsigned bit = 0;
    // The bit number follows the place in `names`, found or not: "A,B,C" with A and C present
    // gives 1 | 4 = 5. More than 64 names would not fit.
    for (char const* p = names;; ++bit) {
        char const* comma = std::strchr(p, ',');
        size_t n = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
        if (options.find(String::fromBytes(p, n, Charset::utf8))) flags |= uint64_t{1} << bit;
        if (!comma) break;
        p = comma + 1;
    }
    return flags;
}

}  // namespace tarvokit

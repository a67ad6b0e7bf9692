// Object paths and their items: destruction and reading a path as a dotted
// name.
#include "frontend/operand_path.h"

#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/trace.h"

namespace tarvokit {

NameIndexPathItem::~NameIndexPathItem() { delete index; }
FunctionPathItem::~FunctionPathItem() { delete args; }
IndexPathItem::~IndexPathItem() { delete index; }

Path::~Path() { delete items; }

bool Path::as_dotted_name(Concat& out) const {
    TARVOKIT_TRACE();
    if (items == nullptr) return false;
    bool first = true;
    for (PathItem* item : *items) {
        if (item->item_kind != PATH_ITEM_NAME) return false;
        if (!first) out.append(String::fromBytes(".", Charset::ascii));
        out.append(static_cast<NamePathItem*>(item)->name);
        first = false;
    }
    return !first;
}

}  // namespace tarvokit

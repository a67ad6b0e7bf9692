// Empty: a plain object without members, filled by ADDPROPERTY, SCATTER
// NAME or JSON decoding.
#include "vm/objects/object.h"

namespace tarvokit {

Object* create_empty(VmStack*, Class* cls) { return new Object(cls); }

}  // namespace tarvokit

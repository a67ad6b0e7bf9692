// object_ptr: the engine's counted handle to an object, instantiated for
// Object; the table engine instantiates it for its sessions and cursors
// (tables/data_session.cpp).
#include "vm/objects/object_ptr_members.h"

namespace tarvokit {

template class object_ptr<Object>;

}  // namespace tarvokit

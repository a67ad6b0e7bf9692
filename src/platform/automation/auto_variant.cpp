// Initialising and clearing tagged values, and the safe arrays they hold.
#include <cstdlib>
#include <new>

#include "platform/automation/dispatch.h"
#include "platform/automation/safe_array.h"

namespace tarvokit::automation {

void variant_init(AutoVariant* v) {
    v->vt = VT_EMPTY;
    v->ui8 = 0;
}

void variant_clear(AutoVariant* v) {
    // A by-reference value owns nothing, so it is only reset.
    if ((v->vt & VT_BYREF) == 0) {
        // The array flag is tested first because it is combined with the element type: a byte
        // array has 0x2011, which equals none of the plain codes below.
        if (v->vt & VT_ARRAY)
            safe_array_destroy(v->array);
        else if (v->vt == VT_BSTR)
            free_string(v->text);
        else if (v->vt == VT_DISPATCH && v->dispatch != nullptr)
            v->dispatch->release();
    }
    // Leaves no stale pointer, so clearing the value again frees nothing.
    variant_init(v);
}

SafeArray* safe_array_create(uint16_t element_vt, int32_t lower_bound, uint32_t count) {
    if (element_vt != VT_UI1 && element_vt != VT_VARIANT) return nullptr;
    auto* array = new (std::nothrow) SafeArray{element_vt, lower_bound, count, nullptr};
    if (array == nullptr) return nullptr;
    size_t size = element_vt == VT_UI1 ? 1 : sizeof(AutoVariant);
    // An empty array still gets room for one element, so null here means only that memory ran out.
    // Byte elements start at zero.
    array->data = std::calloc(count == 0 ? 1 : count, size);
    if (array->data == nullptr) {
        delete array;
        return nullptr;
    }
    if (element_vt == VT_VARIANT)
        for (uint32_t i = 0; i < count; ++i) variant_init(static_cast<AutoVariant*>(array->data) + i);
    return array;
}

void safe_array_destroy(SafeArray* array) {
    if (array == nullptr) return;
    // Elements may own strings, objects or further arrays, so they are cleared before their
    // storage goes.
    if (array->element_vt == VT_VARIANT)
        for (uint32_t i = 0; i < array->count; ++i) variant_clear(static_cast<AutoVariant*>(array->data) + i);
    std::free(array->data);
    delete array;
}

}  // namespace tarvokit::automation

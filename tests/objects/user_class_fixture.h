// User classes built by hand, as the compiler and linker will build them:
// properties defined, procedures added as hand-built programs, chain set,
// compiled; and member operations with arguments.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "program/program.h"
#include "vm/objects/object_creation.h"
#include "vm/objects/user_class.h"
#include "object_fixture.h"
#include "vm/vm_harness.h"

namespace tarvokit::test {

// Builds user classes by hand and works on their objects through the runtime's stack. A class goes
// through new_class, then property and method, then link, which sets the chain and compiles it;
// create then makes objects of it. An operation pushes copies of the object and its arguments,
// calls the virtual member function, and pops as many slots on the error path as on the normal
// one, so the stack is level either way. The builder b is shared by the programs of a test, built
// one after another.
struct UserClassFixture : ObjectFixture {
    // A user class registered in the runtime, not yet compiled.
    UserClass* new_class(char const* name) {
        auto cls = std::make_unique<UserClass>(SymbolName(String(name), &runtime.vm->symbols), nullptr);
        // Taken before the move empties cls; from then on the registry owns the class.
        UserClass* raw = cls.get();
        runtime.vm->classes.add(std::move(cls));
        return raw;
    }
    // Hands the member back so that a test can adjust it before link, for example its visibility.
    ClassMember* property(UserClass* cls, char const* name, Variant const& value = Variant()) {
        ClassMember* m = cls->define(String(name));
        m->kind = MEMBER_PROPERTY;
        value.copy(&m->default_value);
        return m;
    }
    void method(UserClass* cls, Program* program, int32_t visibility = VISIBLE_PUBLIC) {
        // The member's name is the one the program was built with, so build("Greet") makes the
        // method greet.
        cls->add_method(runtime.vm->symbols.symbolize(program->name), visibility,
                        new UserFunction(program));
    }
    // Chain: the class, then the named parents; compiled.
    void link(UserClass* cls, std::initializer_list<char const*> parents) {
        // The class itself heads its chain; set_chain refuses one made only of another class.
        std::vector<Class*> chain{cls};
        for (char const* p : parents) chain.push_back(class_named(p));
        cls->set_chain(chain);
        cls->compile(runtime.vm);
    }

    // CREATEOBJECT(name, args...): the holder slot, the arguments, INIT.
    Variant create(Class* cls, std::initializer_list<Variant> args = {}) {
        Variant name = text_value("holder");
        push_copy(stack, &name);
        // The holder is the slot just pushed, so its address is taken before the arguments move
        // esp on.
        Memvar* holder = stack->esp;
        for (Variant const& a : args) push_copy(stack, &a);
        Variant result;
        try {
            createobject_internal(stack, cls, holder, args.size(), &result);
        } catch (...) {
            pop_release(stack, args.size() + 1);
            // On an error nobody receives result, so whatever it holds is released here before the
            // error goes on.
            result.release(stack);
            throw;
        }
        pop_release(stack, args.size() + 1);
        return result;
    }

    // object.member(args...) read (argc subscripts).
    Variant read_at(Variant const& object, char const* member, std::initializer_list<Variant> args) {
        Variant result;
        push_copy(stack, &object);
        for (Variant const& a : args) push_copy(stack, &a);
        try {
            // The count covers the subscripts alone; the object beneath them is not counted,
            // though it is popped with them.
            static_cast<Object*>(object)->virtual_access(stack, sym(member), args.size(), &result);
        } catch (...) {
            pop_release(stack, args.size() + 1);
            throw;
        }
        pop_release(stack, args.size() + 1);
        return result;
    }
    Variant read_ref(Variant const& object, char const* member, std::initializer_list<Variant> args) {
        Variant result;
        push_copy(stack, &object);
        for (Variant const& a : args) push_copy(stack, &a);
        try {
            static_cast<Object*>(object)->virtual_access_ref(stack, sym(member), args.size(), &result);
        } catch (...) {
            pop_release(stack, args.size() + 1);
            throw;
        }
        pop_release(stack, args.size() + 1);
        return result;
    }
    // object.member(subscripts...) = value.
    void write_at(Variant const& object, char const* member, Variant const& value,
                  std::initializer_list<Variant> subscripts) {
        push_copy(stack, &object);
        push_copy(stack, &value);
        for (Variant const& a : subscripts) push_copy(stack, &a);
        try {
            // The new value counts as an argument and lies beneath the subscripts: grid(2, 3) = 9
            // passes 3, and 4 slots are popped with the object.
            static_cast<Object*>(object)->virtual_assign(stack, sym(member), subscripts.size() + 1);
        } catch (...) {
            pop_release(stack, subscripts.size() + 2);
            throw;
        }
        pop_release(stack, subscripts.size() + 2);
    }
    Variant call_with(Variant const& object, char const* member, std::initializer_list<Variant> args) {
        Variant result;
        push_copy(stack, &object);
        for (Variant const& a : args) push_copy(stack, &a);
        try {
            static_cast<Object*>(object)->virtual_call(stack, sym(member), args.size(), &result);
        } catch (...) {
            pop_release(stack, args.size() + 1);
            throw;
        }
        pop_release(stack, args.size() + 1);
        return result;
    }

    ProgramBuilder b;
};

}  // namespace tarvokit::test

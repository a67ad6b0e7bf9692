// Object paths: a.b[1].c(), THIS.x, M.a.b and the WITH-relative .x.
//
// A Path is an Operand (kind 6) holding its items in source order. The first
// item is the root (a name, an indexed name, a call, or the implicit WITH
// object); every further item is a member or an index. A path always has at
// least two items. Path items are not operands: they have a kind of their own
// (PathItemKind) and, like every node, own their children.
#pragma once

#include "frontend/operand.h"

namespace tarvokit {

class Concat;

enum PathItemKind : int {
    PATH_ITEM_NAME = 0,        // a member name; also THIS and THISFORM as the root
    PATH_ITEM_NAME_INDEX = 1,  // name[...]
    PATH_ITEM_FUNCTION = 2,    // name(...), a method call
    PATH_ITEM_INDEX = 3,       // a further [...] after an item
    PATH_ITEM_WITH = 4,        // the object of the enclosing WITH; always the root
};

class PathItem {
public:
    PathItem(document_location_st const& location, int item_kind) noexcept
        : location(location), item_kind(item_kind) {}
    virtual ~PathItem() = default;

    PathItem(PathItem const&) = delete;
    PathItem& operator=(PathItem const&) = delete;

    document_location_st location;
    int item_kind;
};

class NamePathItem : public PathItem {
public:
    NamePathItem(document_location_st const& location, String name) noexcept
        : PathItem(location, PATH_ITEM_NAME), name(static_cast<String&&>(name)) {}
    String name;
};

class NameIndexPathItem : public PathItem {
public:
    NameIndexPathItem(document_location_st const& location, String name,
                      OperandList* index) noexcept
        : PathItem(location, PATH_ITEM_NAME_INDEX), name(static_cast<String&&>(name)),
          index(index) {}
    ~NameIndexPathItem() override;
    String name;
    OperandList* index;
};

class FunctionPathItem : public PathItem {
public:
    FunctionPathItem(document_location_st const& location, String name,
                     OperandList* args) noexcept
        : PathItem(location, PATH_ITEM_FUNCTION), name(static_cast<String&&>(name)), args(args) {}
    ~FunctionPathItem() override;
    String name;
    OperandList* args;
};

class IndexPathItem : public PathItem {
public:
    IndexPathItem(document_location_st const& location, OperandList* index) noexcept
        : PathItem(location, PATH_ITEM_INDEX), index(index) {}
    ~IndexPathItem() override;
    OperandList* index;
};

class WithPathItem : public PathItem {
public:
    explicit WithPathItem(document_location_st const& location) noexcept
        : PathItem(location, PATH_ITEM_WITH) {}
};

class Path : public Operand {
public:
    Path(document_location_st const& location, ptr_list<PathItem>* items, int m_prefix) noexcept
        : Operand(location, OPERAND_PATH), m_prefix(m_prefix), items(items) {}
    ~Path() override;

    // Appends the names of a path made only of names, joined by ".", to
    // `out` (a.b.c gives the text a.b.c) and returns true. Stops at the first
    // item that is not a plain name and returns false; the names appended
    // before it stay in `out`. A path without items appends nothing and
    // returns false.
    bool as_dotted_name(Concat& out) const;

    int m_prefix;  // 1 when written M.a.b
    ptr_list<PathItem>* items;
};

}  // namespace tarvokit

// SyntaxNode: the common head of every syntax-tree node.
//
// Statements and operands share this layout: a virtual destructor (the only
// virtual operation of any node), an int kind code and the node's source
// span. Consumers dispatch on the kind code; each node owns its children and
// deletes them in its destructor.
#pragma once

#include "frontend/location.h"

namespace tarvokit {

class SyntaxNode {
public:
    SyntaxNode(document_location_st const& location, int kind) noexcept
        : kind(kind), location(location) {}
    virtual ~SyntaxNode() = default;

    SyntaxNode(SyntaxNode const&) = delete;
    SyntaxNode& operator=(SyntaxNode const&) = delete;

    int kind;
    document_location_st location;
};

}  // namespace tarvokit

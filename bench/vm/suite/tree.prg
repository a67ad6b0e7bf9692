* A binary tree of 2^17 - 1 nodes, each an object of a class with three
* properties, built by recursion and walked once; prints the node count.
LOCAL root
root = maketree(16)
? nodes(root)

FUNCTION maketree(depth)
    LOCAL n
    n = CREATEOBJECT("node")
    IF depth > 0
        n.leaf = .F.
        n.left = maketree(depth - 1)
        n.right = maketree(depth - 1)
    ENDIF
    RETURN n

FUNCTION nodes(n)
    IF n.leaf
        RETURN 1
    ENDIF
    RETURN 1 + nodes(n.left) + nodes(n.right)

DEFINE CLASS node AS Custom
    left = .F.
    right = .F.
    leaf = .T.
ENDDEFINE

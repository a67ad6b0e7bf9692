# A binary tree of 2^17 - 1 nodes, each an object of a class with three
# attributes, built by recursion and walked once; prints the node count.
class Node:
    def __init__(self):
        self.left = False
        self.right = False
        self.leaf = True

def maketree(depth):
    n = Node()
    if depth > 0:
        n.leaf = False
        n.left = maketree(depth - 1)
        n.right = maketree(depth - 1)
    return n

def nodes(n):
    if n.leaf:
        return 1
    return 1 + nodes(n.left) + nodes(n.right)

print(nodes(maketree(16)))

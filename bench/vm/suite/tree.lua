-- A binary tree of 2^17 - 1 nodes, each a table of three fields, built by
-- recursion and walked once; prints the node count.
local function maketree(depth)
    local n = {left = false, right = false, leaf = true}
    if depth > 0 then
        n.leaf = false
        n.left = maketree(depth - 1)
        n.right = maketree(depth - 1)
    end
    return n
end

local function nodes(n)
    if n.leaf then return 1 end
    return 1 + nodes(n.left) + nodes(n.right)
end

print(nodes(maketree(16)))

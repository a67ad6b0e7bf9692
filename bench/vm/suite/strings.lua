-- 10^6 appends of one character; prints the length. Lua strings are
-- immutable values, so the idiomatic append collects pieces in a table.
local parts = {}
for i = 1, 1000000 do parts[#parts + 1] = "x" end
print(#table.concat(parts))

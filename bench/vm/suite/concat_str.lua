-- 80,000 appends of a number right-aligned in ten characters; prints the
-- length. Lua's strings are immutable and `s = s .. x` copies s every time
-- (minutes at this size), so the pieces go into a table joined once, as
-- Lua programs build long text.
local parts = {}
for i = 1, 80000 do
  parts[#parts + 1] = string.format("%10d", i)
end
local s = table.concat(parts)
print(#s)

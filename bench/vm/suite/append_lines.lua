-- 20,000 appends of a 100-character text and a line end; prints the
-- length. Lua's strings are immutable and `s = s .. x` copies s every
-- time, so the lines go into a table joined once, as Lua programs build
-- long text.
local x = string.rep("0123456789", 10)
local parts = {}
for i = 1, 20000 do
  parts[#parts + 1] = x .. "\r\n"
end
local s = table.concat(parts)
print(#s)

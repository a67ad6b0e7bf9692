-- 100,000 tables with three fields, all kept alive in a table; prints a
-- checksum. Run for peak memory.
local n = 100000
local a = {}
for i = 1, n do a[i] = {x = i, y = 1, z = 2} end
local total = 0
for i = 1, n do
    if a[i].x == i then total = total + a[i].y + a[i].z end
end
print(total)

-- 200,000 tables of three fields made and dropped at once; prints the count.
local n = 200000
local o
for i = 1, n do o = {x = 0, y = 1, z = 2} end
print(n)

-- A table grown to 40,000 elements one append at a time; prints the sum.
local n = 40000
local a = {}
for i = 1, n do a[#a + 1] = i end
local total = 0
for i = 1, n do total = total + a[i] end
print(total)

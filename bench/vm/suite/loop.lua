-- A loop of 10^7 iterations summing i.
local s = 0
for i = 1, 10000000 do s = s + i end
print(s)

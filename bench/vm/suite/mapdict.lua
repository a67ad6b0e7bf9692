-- A table used as a dictionary: 50,000 text keys written, then each read
-- back; prints the sum of the values read.
local n = 50000
local m = {}
for i = 1, n do m["k" .. i] = i end
local total = 0
for i = 1, n do total = total + m["k" .. i] end
print(total)

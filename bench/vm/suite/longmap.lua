-- A table used as a dictionary with keys that share a long prefix
-- ("customer-00000001" ..): N values stored (N from BENCH_N), then each
-- read back; prints the sum of the values read.
local n = tonumber(os.getenv("BENCH_N"))
local m = {}
for i = 1, n do m["customer-" .. string.format("%08d", i)] = i end
local total = 0
for i = 1, n do total = total + m["customer-" .. string.format("%08d", i)] end
print(total)

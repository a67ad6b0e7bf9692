-- A table that loses every other key: N values stored under text keys (N
-- from BENCH_N), the even ones removed, the rest walked; prints the count
-- left and the sum of their values. (The twin of both Collection removal
-- programs: a Lua list has no removal by place below O(n).)
local n = tonumber(os.getenv("BENCH_N"))
local t = {}
for i = 1, n do t["k" .. i] = i end
for i = 2, n, 2 do t["k" .. i] = nil end
local count, total = 0, 0
for _, v in pairs(t) do count = count + 1; total = total + v end
print(count .. " " .. total)

-- The lua5.4 peer of collated_index.prg: the names sorted by their upper
-- case (ASCII only, as string.upper goes), then a prefix sought by
-- binary search for every tenth record.
-- usage: lua5.4 peers.lua RECORDS latin|mixed
local n, data = tonumber(arg[1]), arg[2]
local stem = data == "mixed" and "Жук 漢字😀 " or "Zoë Öztürk "
local keys = {}
for i = 1, n do keys[i] = string.upper(stem .. string.format("%7d Ärger", (i * 7919) % n)) end
local started = os.clock()
table.sort(keys)
local made = os.clock() - started
started = os.clock()
local found = 0
for i = 1, n, 10 do
  local key = string.upper(stem .. string.format("%7d", i))
  local lo, hi = 1, #keys + 1
  while lo < hi do
    local mid = (lo + hi) // 2
    if keys[mid] < key then lo = mid + 1 else hi = mid end
  end
  if lo <= #keys and keys[lo]:sub(1, #key) == key then found = found + 1 end
end
print(found, made, os.clock() - started)

-- 200,000 numbers of one linear congruential generator, sorted by heap sort;
-- prints a checksum of the sorted array.
local n = 200000
local a = {}
local x = 42
for i = 1, n do
  x = (x * 48271) % 2147483647
  a[i] = x
end
local l, ir = 100001, n
while true do
  local rra
  if l > 1 then
    l = l - 1
    rra = a[l]
  else
    rra = a[ir]
    a[ir] = a[1]
    ir = ir - 1
    if ir == 1 then a[1] = rra; break end
  end
  local i, j = l, l + l
  while j <= ir do
    if j < ir and a[j] < a[j + 1] then j = j + 1 end
    if rra < a[j] then
      a[i] = a[j]
      i = j
      j = j + j
    else
      j = ir + 1
    end
  end
  a[i] = rra
end
local c = 0
for i = 1, n do c = (c + a[i] * i) % 1000000007 end
print(c)

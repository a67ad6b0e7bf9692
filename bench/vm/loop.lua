-- A FOR loop of 10^7 iterations with s = s + i.
local t = os.clock()
local s = 0
for i = 1, 10000000 do
  s = s + i
end
print((os.clock() - t) * 1000.0, s)

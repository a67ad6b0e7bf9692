-- A loop of 10^7 iterations calling a trivial built-in function.
local t = os.clock()
local f = math.abs
for i = 1, 10000000 do
  f(1)
end
print((os.clock() - t) * 1000.0, 0)

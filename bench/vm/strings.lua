-- 10^5 appends of one character to a string.
local t = os.clock()
local s = ""
for i = 1, 100000 do
  s = s .. "x"
end
print((os.clock() - t) * 1000.0, #s)

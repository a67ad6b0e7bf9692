-- 10^6 calls of a method adding 1 to a property.
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({n = 0}, Counter) end
function Counter:inc() self.n = self.n + 1 end
local o = Counter.new()
for i = 1, 1000000 do o:inc() end
print(o.n)

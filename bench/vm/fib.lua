-- Recursive fib(30); prints the milliseconds of the timed part.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local t = os.clock()
local r = fib(30)
print((os.clock() - t) * 1000.0, r)

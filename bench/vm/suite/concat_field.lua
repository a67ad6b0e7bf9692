-- 40,000 appends of a 30-character name (one character beyond ASCII) onto
-- text that starts with "é"; prints the length in characters. As in
-- concat_str.lua, the pieces go into a table joined once.
local name = "Zoë Martin" .. string.rep(" ", 20)
local parts = {"é"}
for i = 1, 40000 do
  parts[#parts + 1] = name
end
local s = table.concat(parts)
print(utf8.len(s))

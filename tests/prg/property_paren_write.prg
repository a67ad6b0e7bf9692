* obj.prop(i) = v writes element i of the array the property holds, as
* a(i) = v writes an element of an array variable; errors are those of
* element writes.
LOCAL o, b, e
o = CREATEOBJECT("Empty")
ADDPROPERTY(o, "list[3]")
ADDPROPERTY(o, "grid[2, 3]")
o.list(2) = "two"
o.grid(2, 3) = 23
o.grid(1) = "first"
? o.list[1], o.list[2], o.grid[2, 3], o.grid[1, 1], ALEN(o.grid)
b = CREATEOBJECT("box")
b.items(3) = "c"
b.items[1] = "a"
? b.items[1], b.items[2], b.items[3], b.count()
TRY
    o.list(4) = 1
CATCH TO e
    ? "out of range", e.ErrorNo
ENDTRY
ADDPROPERTY(o, "plain", 5)
TRY
    o.plain(1) = 1
CATCH TO e
    ? "no array", e.ErrorNo, o.plain
ENDTRY
TRY
    b.count(1) = 1
CATCH TO e
    ? "a method", e.ErrorNo
ENDTRY

DEFINE CLASS box AS Custom
    DIMENSION items[3]
    PROCEDURE count
        RETURN ALEN(THIS.items)
    ENDPROC
ENDDEFINE

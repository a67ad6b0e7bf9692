* DEFINE CLASS, INIT, methods, THIS, DODEFAULT, WITH, Collection, FOR EACH.
LOCAL o, p, c, k, s
o = CREATEOBJECT("point", 3, 4)
? "init and property:", o.x, o.y
? "method:", o.length2()
o.move(1, 1)
? "after move:", o.x, o.y
p = CREATEOBJECT("point3", 1, 2)
? "dodefault:", p.describe()
? "class:", p.Class
WITH o
    .x = 100
    ? "with:", .x, .y
ENDWITH
c = CREATEOBJECT("Collection")
c.Add("one", "k1")
c.Add("two", "k2")
? "collection count:", c.Count
? "collection by key:", c.Item("k2")
s = ""
FOR EACH k IN c
    s = s + k + " "
ENDFOR
? "for each collection:", s

DEFINE CLASS point AS Custom
    x = 0
    y = 0
    PROCEDURE Init(px, py)
        THIS.x = px
        THIS.y = py
    ENDPROC
    FUNCTION length2
        RETURN THIS.x * THIS.x + THIS.y * THIS.y
    ENDFUNC
    PROCEDURE move(dx, dy)
        THIS.x = THIS.x + dx
        THIS.y = THIS.y + dy
    ENDPROC
    FUNCTION describe
        RETURN "point"
    ENDFUNC
ENDDEFINE

DEFINE CLASS point3 AS point
    FUNCTION describe
        RETURN "3d " + DODEFAULT()
    ENDFUNC
ENDDEFINE

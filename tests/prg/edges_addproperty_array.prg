* ADDPROPERTY with the array form: "a(3)" adds an array property as "a[3]"
* does, of .F. elements, and both subscript forms read it.
LOCAL o, k
o = CREATEOBJECT("Empty")
ADDPROPERTY(o, "a(3)")
ADDPROPERTY(o, "b[3]")
? "a:", TYPE("o.a"), ALEN(o.a), o.a(1), o.a[3]
? "b:", TYPE("o.b"), ALEN(o.b)
o.a[2] = 7
o.a[3] = "x"
? "a after writes:", o.a(2), o.a[2], o.a(3), o.a[3]
* A property of a class holding an array reads the same way.
LOCAL p
p = CREATEOBJECT("holder")
? "class array:", p.items(2, 1), p.items[2, 1], p.items(1, 2), p.items(2)
* Without subscripts the call form still names no method.
TRY
  ? o.a()
CATCH TO ex
  ? "o.a():", ex.ErrorNo
ENDTRY
* Two dimensions in either form.
ADDPROPERTY(o, "g(2, 3)")
ADDPROPERTY(o, "h[2, 3]")
? "g:", ALEN(o.g), ALEN(o.g, 1), ALEN(o.g, 2)
? "h:", ALEN(o.h), ALEN(o.h, 1), ALEN(o.h, 2)
o.g[2, 3] = 23
? "g(2, 3):", o.g(2, 3), o.g[2, 3], o.g(6)
* Forms that give no array: no subscript, three, one that is no constant.
DO try_add WITH o, "c()"
DO try_add WITH o, "d(1, 2, 3)"
DO try_add WITH o, "e(n)"
? "c, d, e added:", PEMSTATUS(o, "c", 5), PEMSTATUS(o, "d", 5), PEMSTATUS(o, "e", 5)

DEFINE CLASS holder AS Custom
  DIMENSION items[2, 2]
  PROCEDURE Init
    THIS.items[1, 2] = "one-two"
    THIS.items[2, 1] = "two-one"
  ENDPROC
ENDDEFINE

PROCEDURE try_add(target, name)
  TRY
    ADDPROPERTY(target, name)
    ? name, "added"
  CATCH TO ex
    ? name, ex.ErrorNo
  ENDTRY
ENDPROC

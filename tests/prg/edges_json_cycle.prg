* Json.Encode of an object that refers to itself, directly, through an array
* or through a nested object, raises 103 each time and keeps nothing: under
* the leak checker this program ends clean once the cycles are broken. The
* cycle is found where it is met, not at the depth limit: 3,000 encodes of
* it take well under a second (about 30 s when each recursed to the limit).
LOCAL o, a, d, i, s, t0
o = CREATEOBJECT("Empty")
ADDPROPERTY(o, "me", o)
a = CREATEOBJECT("Empty")
ADDPROPERTY(a, "arr[2]")
a.arr[1] = a
d = Json.Decode('{"inner": {"name": "x"}}')
ADDPROPERTY(d.inner, "up", d)
FOR i = 1 TO 200
  s = encode_error(o) + encode_error(a) + encode_error(d)
ENDFOR
? "each raises:", s
t0 = SECONDS()
FOR i = 1 TO 3000
  s = encode_error(o)
ENDFOR
? "found at once:", s, SECONDS() - t0 < 3
o.me = .NULL.
a.arr[1] = .NULL.
d.inner.up = .NULL.
? "after the cycles:", Json.Encode(o), Json.Encode(a), Json.Encode(d)

FUNCTION encode_error(value)
  TRY
    RETURN Json.Encode(value)
  CATCH TO ex
    RETURN TRANSFORM(ex.ErrorNo) + " "
  ENDTRY
ENDFUNC

* Where objects keep their state: property values of each class part (a
* property known only by its hook, defined after a method; a declared
* property named Class; a parent class's properties), Custom's numbers and
* texts before and after a write, INIT and DESTROY of classes with and
* without them made in turns, and the instance sets after a creation that
* fails half way.
LOCAL o, p, q, r, n, a[1], i
o = CREATEOBJECT("hooked")
? o.before, o.after, o.late, o.Class
o.late = 7
? o.late, o.before
o.Class = "mine"
? o.Class
p = CREATEOBJECT("child")
? p.a, p.b, p.c, p.Class
p.a = 10
p.c = 30
? p.a, p.b, p.c
* Custom's numbers and texts before and after a write
q = CREATEOBJECT("Custom")
? q.Height, q.Width, q.Left, q.Top, q.Name, "[" + q.Tag + "]"
q.Width = 5
q.Tag = "t"
? q.Height, q.Width, q.Name, q.Tag
r = CREATEOBJECT("plain")
? r.Name, r.Height
r.Height = 12
? r.Height, r.Name
* INIT and DESTROY by class, one after another
FOR i = 1 TO 2
   q = CREATEOBJECT("noisy", i)
   q = CREATEOBJECT("quiet")
   q = .NULL.
ENDFOR
* An added property named like the event does not raise it
q = CREATEOBJECT("quiet")
ADDPROPERTY(q, "Destroy", 1)
q = .NULL.
q = CREATEOBJECT("quiet")
q = .NULL.
? AINSTANCE(a, "noisy"), AINSTANCE(a, "quiet"), AINSTANCE(a, "child"), AINSTANCE(a, "point0")
* A creation that fails half way (the root class makes no objects) leaves
* none of the parts it made in an instance set
FOR i = 1 TO 2
   n = IIF(i = 1, "broken", "broken2")
   TRY
      q = CREATEOBJECT(n)
   CATCH TO e
      ? "failed:", n, e.ErrorNo
   ENDTRY
ENDFOR
? AINSTANCE(a, "broken"), AINSTANCE(a, "broken2")

DEFINE CLASS hooked AS Custom
   before = 1
   PROCEDURE work
   ENDPROC
   PROCEDURE late_assign(v)
      THIS.late = v * 2
   ENDPROC
   after = 2
   Class = "declared"
ENDDEFINE

DEFINE CLASS point0 AS Custom
   a = 1
   b = 2
ENDDEFINE

DEFINE CLASS child AS point0
   c = 3
ENDDEFINE

DEFINE CLASS plain AS Custom
ENDDEFINE

DEFINE CLASS noisy AS Custom
   n = 0
   PROCEDURE Init(k)
      THIS.n = k
      ? "init", k
   ENDPROC
   PROCEDURE Destroy
      ? "destroy", THIS.n
   ENDPROC
ENDDEFINE

DEFINE CLASS quiet AS Custom
   n = 0
ENDDEFINE

DEFINE CLASS broken AS File
   x = 1
ENDDEFINE

DEFINE CLASS broken2 AS broken
   y = 2
ENDDEFINE

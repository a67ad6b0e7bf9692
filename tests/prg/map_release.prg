* Releasing a Map releases its keys and values: DESTROY of the objects it
* held runs, in key order, and one that fails lets the others go.
m = CREATEOBJECT("Map")
m["b"] = CREATEOBJECT("Noisy", "b")
m["a"] = CREATEOBJECT("Noisy", "a")
m["c"] = 3
m = .NULL.
? "released"
m = CREATEOBJECT("Map")
m.Add("x", CREATEOBJECT("Noisy", "x fails"))
m.Add("y", CREATEOBJECT("Noisy", "y"))
TRY
   m = .NULL.
CATCH TO e
   ? "caught", e.ErrorNo
ENDTRY

DEFINE CLASS Noisy AS Custom
   Tag = ""
   PROCEDURE Init(tag)
      This.Tag = tag
   ENDPROC
   PROCEDURE Destroy
      ? "destroy", This.Tag
      IF "fails" $ This.Tag
         ERROR 1098
      ENDIF
   ENDPROC
ENDDEFINE

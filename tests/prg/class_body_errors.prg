* Compile errors around class bodies, each reported at its place; the module
* runs nothing, not even the code that computes a property's default.
* A class body names properties by plain names only: a member path, an
* element, a call or an alias field names none.
? "never"
ENDIF

DEFINE CLASS c AS Custom
   x = 1 + 1
   This.x = 1
   a[1] = 2
   a(1) = 3
   a->b = 4
   m.z = 5
   y = LEN("ab")
ENDDEFINE

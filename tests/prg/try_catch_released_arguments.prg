* An error deep in a recursion is caught here: the CATCH drops the call's
* operands, among them the argument the callee had made its LOCAL. The next
* call's frame takes those slots; before its LOCAL x is declared, x is the
* PUBLIC.
PUBLIC x
x = "public"
TRY
   Down(1)
CATCH TO e
ENDTRY
ReadsBeforeItsLocal()
? "caught", e.ErrorNo

PROCEDURE ReadsBeforeItsLocal
   ? x
   LOCAL x
   x = "local"
   ? x
ENDPROC

PROCEDURE Down(k)
   Down(k + 1)
ENDPROC

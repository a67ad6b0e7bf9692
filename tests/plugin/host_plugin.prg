* The shell as shipped uses a plug-in built against the shared engine
* (tarvokit-demo.so, found through LD_LIBRARY_PATH): its functions, called
* by name after SET LIBRARY and compiled after IMPORTS, its class
* (registered without a factory, so that making one is refused as abstract
* where an unknown name is not found) and its system variable (read through
* the plug-in's getter; an assignment would make a memory variable, since
* only the built-in library's setters take assignments).
IMPORTS demo
LOCAL e
SET LIBRARY TO demo
? demofunc(5), democount("a", "b", "c")
? EVALUATE("demofunc(7)")
TRY
    CREATEOBJECT("DemoClass")
CATCH TO e
    ? e.ErrorNo, e.Message
ENDTRY
TRY
    CREATEOBJECT("NoSuchDemoClass")
CATCH TO e
    ? e.ErrorNo, e.Message
ENDTRY
? _DEMO

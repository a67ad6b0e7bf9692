* The system the engine runs on: OS(), VERSION() and the platform system
* variables name Linux, so a program that asks takes its Linux path.
? OS(), OS(1)
? VERSION()
? VERSION(4)
? "_UNIX", _UNIX, "_WINDOWS", _WINDOWS, "_MAC", _MAC, "_DOS", _DOS
IF _UNIX
  ? "took the Linux path"
ELSE
  ? "took the Windows path"
ENDIF
DO CASE
CASE "Linux" $ OS()
  ? "OS() names Linux"
OTHERWISE
  ? "OS() names", OS()
ENDCASE

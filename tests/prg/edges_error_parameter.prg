* SYS(2018), the parameter of the last error: .NULL. before any error, the
* empty character string after an error raised without one, the parameter
* in upper case after an error raised with one.
LOCAL p
? "before:", ISNULL(SYS(2018))
TRY
  ERROR 1098
CATCH
ENDTRY
p = SYS(2018)
? "without a parameter:", VARTYPE(p), LEN(p), "[" + p + "]", CHARSET(p) == CHARSET("")
TRY
  x = undefined_variable_xyz
CATCH
ENDTRY
? "with a parameter:", SYS(2018), VARTYPE(SYS(2018))
p = "a"
TRY
  ? 1 / p
CATCH
ENDTRY
? "again without:", VARTYPE(SYS(2018)), LEN(SYS(2018))

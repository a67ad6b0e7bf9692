* The report of a parent found nowhere quotes its line whole under a
* UTF-8 locale too.
? "not reached"

DEFINE CLASS Grüße AS Ärger OF ärger.prg
ENDDEFINE

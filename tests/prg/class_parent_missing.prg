* A class whose parent is found nowhere stops the load with 1733 at its
* DEFINE CLASS, reported as compile errors are; OF is not read, and a
* class that would be its own ancestor is refused the same way.
? "not reached"

DEFINE CLASS Kid AS Base OF procs.prg
ENDDEFINE

DEFINE CLASS Fine AS Custom
ENDDEFINE

  DEFINE CLASS Ring AS Round
  ENDDEFINE

DEFINE CLASS Round AS Ring
ENDDEFINE

DEFINE CLASS Grüße AS Ärger
ENDDEFINE

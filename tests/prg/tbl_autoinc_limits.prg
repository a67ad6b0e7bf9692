* Autoincrement columns at their limits: definitions the field cannot
* carry are refused when the table is created, and an append past the
* largest integer names the field instead of failing inside the engine.
LOCAL aDefs[5], k, cDef
aDefs[1] = "id I AUTOINC NEXTVALUE 4294967295"
aDefs[2] = "id I AUTOINC NEXTVALUE -5"
aDefs[3] = "id I AUTOINC STEP 0"
aDefs[4] = "id I AUTOINC STEP -1"
aDefs[5] = "id I AUTOINC STEP 256"
FOR k = 1 TO 5
  cDef = aDefs[k]
  TRY
    CREATE TABLE bad (&cDef)
    ? aDefs[k], "accepted"
  CATCH
    ? aDefs[k], ERROR(), MESSAGE(), FILE("bad.dbf")
  ENDTRY
ENDFOR
CREATE TABLE good (id I AUTOINC NEXTVALUE 2147483646 STEP 255, name C(4))
? "made", FILE("good.dbf")
CREATE TABLE edge (id I AUTOINC NEXTVALUE 2147483647 STEP 1, name C(4))
APPEND BLANK
? RECCOUNT(), id
TRY
  APPEND BLANK
  ? "second append", RECCOUNT(), id
CATCH
  ? ERROR(), MESSAGE()
ENDTRY
? RECCOUNT()
USE

* Fills the table the embedding host created.
USE people
APPEND BLANK
REPLACE name WITH "Ann"
REPLACE born WITH {^1990-04-05}
REPLACE visits WITH 3
APPEND BLANK
REPLACE name WITH "Bob"
REPLACE born WITH {^1985-12-31}
REPLACE visits WITH 40000
? "filled", RECCOUNT()
USE

* A tag whose FOR gives a value other than a logical one for a record:
* the change is refused with the FOR clause's own error, not a generic one.
LOCAL e
CREATE TABLE t (n I)
INDEX ON n TAG a FOR IIF(n > 5, "x", .T.)
APPEND BLANK
REPLACE n WITH 3
TRY
    REPLACE n WITH 7
CATCH TO e
    ? e.ErrorNo, e.Message
ENDTRY
? RECCOUNT()

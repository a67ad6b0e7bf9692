LOCAL e
TRY
    http.header(FILETOSTR("tarvo://stdin", "utf-8"))
    ?? "accepted"
CATCH TO e
    ?? "refused", e.ErrorNo
ENDTRY

LOCAL body, e
body = FILETOSTR("tarvo://stdin", "utf-8")
TRY
    http.header("X-Echo: " + body)
    ?? "accepted"
CATCH TO e
    ?? "refused", e.ErrorNo
ENDTRY

http.header("Set-Cookie: session=1")
?? nosuchvariable
?? "never"

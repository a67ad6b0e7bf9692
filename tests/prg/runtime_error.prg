* An uncaught runtime error ends the program with its report.
? "before"
x = nosuch
? "never"

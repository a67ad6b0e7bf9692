* A syntax error: the module does not run.
? "never"
? 1 +

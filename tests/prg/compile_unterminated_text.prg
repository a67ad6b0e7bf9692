* A stray ENDTRY and a TEXT without ENDTRY: each reported once, at its own line.
ENDTRY
TEXT
abc

* Files made by a program land in its scratch folder, which the harness
* removes afterwards.
STRTOFILE("made here", "made.txt")
? FILETOSTR("made.txt")
? FILE("made.txt")

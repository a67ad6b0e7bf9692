?? FILETOSTR("tarvo://stdin", "utf-8")

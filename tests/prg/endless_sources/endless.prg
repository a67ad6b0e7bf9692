* Sources that never end: each read stops at the value limit with error 43,
* which TRY catches, and the program goes on. The runner gives the FIFO's
* name as the first argument; standard input is /dev/zero.
LPARAMETERS argc, argv
PRIVATE h, fifo
fifo = argv[2]
DO try_read WITH [x = FILETOSTR("/dev/zero")]
DO try_read WITH [x = FILETOSTR("/dev/urandom")]
DO try_read WITH [x = FILETOSTR(fifo)]
DO try_read WITH [x = FILETOSTR("tarvo://stdin")]
h = FOPEN("/dev/zero")
DO try_read WITH [x = FREAD(h, 2^31)]
FCLOSE(h)
? "still running", LEN(FILETOSTR("/proc/self/stat")) > 0

PROCEDURE try_read(statement)
  PRIVATE x
  TRY
    &statement
    ? statement, "gave", LEN(x), "bytes"
  CATCH TO ex
    ? statement, ex.ErrorNo, ex.Message
  ENDTRY
ENDPROC

* Two records for two processes to lock.
CREATE TABLE pair (n I)
APPEND BLANK
APPEND BLANK
USE

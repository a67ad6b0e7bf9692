* The table both workers share: an autoincrement key and a counter.
CREATE TABLE counters (id I AUTOINC, cnt I)
USE

* An empty table with two tags.
CREATE TABLE t (k C(10), n I)
INDEX ON k TAG k
INDEX ON n TAG n
USE

* The table the killed writers share: an autoincrement key, a name and a
* number, with a tag on a field, one on an expression and one with a FOR.
CREATE TABLE kills (id I AUTOINC, name C(12), n I)
INDEX ON id TAG id
INDEX ON UPPER(name) + STR(id, 8) TAG uname
INDEX ON n TAG even FOR n % 2 = 0
USE

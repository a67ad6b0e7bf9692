* The last step of the run: one more table made in the folder, which
* removes the files killed makers left under made names.
CREATE TABLE swept (id I)
USE

* Opens the table for writing, which builds the tags again when a dead
* writer left its change mark.
USE ws SHARED
USE

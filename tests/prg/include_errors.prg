* A line that fails in an included file is reported with that file's
* name, line and column, quoting its line; the lines of this file keep
* their own.
#include "sub/include_errors.h"
? "ran"
z = (2 +

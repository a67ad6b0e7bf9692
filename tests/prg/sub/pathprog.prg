? "path: found on the search path"

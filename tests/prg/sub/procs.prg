FUNCTION proc_value
    RETURN "from procedure file"
ENDFUNC

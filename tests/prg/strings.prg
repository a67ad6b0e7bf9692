* String functions.
? "upper/lower:", UPPER("abc"), LOWER("ÄBC")
? "trims:", "[" + LTRIM("  a ") + "]", "[" + RTRIM(" a  ") + "]", "[" + ALLTRIM("  a  ") + "]"
? "len:", LEN("Grüße"), LEN("")
? "substr:", SUBSTR("abcdef", 2, 3), LEFT("abcdef", 2), RIGHT("abcdef", 2)
? "replicate:", REPLICATE("ab", 3), "[" + SPACE(3) + "]"
? "pad:", PADL("7", 3, "0"), PADR("x", 3, ".")
? "strtran:", STRTRAN("a-b-c", "-", "+"), CHRTRAN("abc", "ab", "xy")
? "proper:", PROPER("hello world")
? "asc/chr:", ASC("A"), CHR(66)
? "at:", AT("c", "abcabc"), AT("c", "abcabc", 2)
? "words:", GETWORDCOUNT("one two  three"), GETWORDNUM("one two three", 2)
? "is:", ISALPHA("a1"), ISDIGIT("1a"), ISUPPER("Ab"), ISLOWER("Ab")

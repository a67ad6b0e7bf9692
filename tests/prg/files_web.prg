* Paths, files, JSON, web helpers and digests.
LOCAL o, t
? "paths:", JUSTFNAME("/a/b/c.txt"), JUSTEXT("c.txt"), JUSTSTEM("/a/c.txt"), FORCEEXT("a.txt", "prg")
? "addbs:", ADDBS("dir")
= STRTOFILE("line one", "written.tmp")
? "file:", FILE("written.tmp"), FILETOSTR("written.tmp")
DELETE FILE written.tmp
? "deleted:", FILE("written.tmp")
o = Json.Decode('{"a": 1, "b": [true, null, "x"]}')
? "json decode:", o.a, o.b[3]
? "json encode:", Json.Encode(o)
? "urlencode:", http.urlencode("a b&c"), http.urldecode("a%20b")
? "html:", html.escape("<a href='x'>&</a>")
? "hash:", hash("abc", "md5")

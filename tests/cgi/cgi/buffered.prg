* Output held back by ob_start() is not output yet: a header set after it
* still goes out, in front of the text.
ob_start()
?? "held back"
http.header("X-Late: yes")
ob_end_flush()

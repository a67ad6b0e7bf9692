http.header("X-Test: yes")
?? "with header"

* A page that fails while its output is held back has sent nothing yet.
ob_start()
?? "held back"
?? nosuchvariable

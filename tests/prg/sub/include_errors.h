* Lines of an included file that fail: each is reported in this file.
x = 1 +
#define LONG_SUM 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1
* The long definition is parsed once; the second failing use is found again.
y = LONG_SUM +
y = LONG_SUM +

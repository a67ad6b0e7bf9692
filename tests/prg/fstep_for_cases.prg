* FOR/ENDFOR with LOCAL, PRIVATE and undeclared counters: steps of both
* signs, zero and fractional steps, limits and steps evaluated once, the
* counter changed by the body, EXIT and LOOP, nested loops, and integer
* counters that run past the 64-bit range. Each loop prints its counters.
LOCAL i, j, k, n, s, lim, stp, d
PRIVATE p

* Steps of both signs, crossing zero, not reaching the limit exactly.
FOR k = 1 TO 7
  DO CASE
  CASE k = 1
    lim = 5
    stp = 1
    n = 1
  CASE k = 2
    lim = 1
    stp = -1
    n = 5
  CASE k = 3
    lim = 4
    stp = 3
    n = -5
  CASE k = 4
    lim = -6
    stp = -4
    n = 6
  CASE k = 5
    lim = 1
    stp = 1
    n = 2
  CASE k = 6
    lim = 2
    stp = -1
    n = 1
  CASE k = 7
    lim = 0
    stp = 10
    n = 0
  ENDCASE
  ?? "steps", k, ":"
  FOR i = n TO lim STEP stp
    ?? "", i
  ENDFOR
  ? "  after:", i
ENDFOR

* STEP 0: the loop ends only when the counter equals the limit.
n = 0
FOR i = 1 TO 3 STEP 0
  n = n + 1
  IF n = 4
    i = 3
  ENDIF
ENDFOR
? "step 0:", i, n
n = 0
FOR i = 3 TO 3 STEP 0
  n = n + 1
ENDFOR
? "step 0 at the limit:", i, n
n = 0
FOR i = 1 TO 3 STEP 0
  n = n + 1
  IF n > 5
    EXIT
  ENDIF
ENDFOR
? "step 0 with exit:", i, n

* Fractional steps, limits and starts: the counter becomes numeric.
?? "step 0.5:"
FOR i = 1 TO 3 STEP 0.5
  ?? "", i
ENDFOR
? "  after:", i
?? "step -0.25:"
FOR i = 1 TO 0 STEP -0.25
  ?? "", i
ENDFOR
? "  after:", i
?? "limit 3.5:"
FOR i = 1 TO 3.5
  ?? "", i
ENDFOR
? "  after:", i
?? "start 0.5:"
FOR i = 0.5 TO 3
  ?? "", i
ENDFOR
? "  after:", i
?? "step 1.0:"
FOR i = 1 TO 3 STEP 1.0
  ?? "", i
ENDFOR
? "  after:", i

* Limit and step are taken once, before the first turn.
lim = 4
stp = 1
?? "limit and step changed:"
FOR i = 1 TO lim STEP stp
  ?? "", i
  lim = 2
  stp = 5
ENDFOR
? "  after:", i, lim, stp

* The body changes the counter: a jump ahead, a step back, a numeric value.
?? "jump ahead:"
FOR i = 1 TO 10
  ?? "", i
  IF i = 2
    i = 7
  ENDIF
ENDFOR
? "  after:", i
?? "step back:"
n = 0
FOR i = 1 TO 4
  ?? "", i
  n = n + 1
  IF n = 3
    i = 1
  ENDIF
ENDFOR
? "  after:", i
?? "numeric in the body:"
FOR i = 1 TO 4
  ?? "", i
  i = i + 0.5
ENDFOR
? "  after:", i
?? "integer again:"
FOR i = 1.5 TO 6
  ?? "", i
  i = INT(i)
ENDFOR
? "  after:", i
?? ".NULL. in the body:"
FOR i = 1 TO 4
  ?? "", i
  i = .NULL.
ENDFOR
? "  after:", i
?? "date counter:"
FOR d = {^2024-02-27} TO {^2024-03-01}
  ?? "", DAY(d)
ENDFOR
? "  after:", DAY(d)

* Numeric limits with integer counters: compared as numbers are, within
* the comparison's tolerance (2.9999999999999996 counts as 3).
?? "limit 2.9999999999999996:"
FOR i = 1 TO 2.9999999999999996
  ?? "", i
ENDFOR
? "  after:", i
?? "limit 2.9999999999:"
FOR i = 1 TO 2.9999999999
  ?? "", i
ENDFOR
? "  after:", i
?? "down to 1.0000000000000002:"
FOR i = 3 TO 1.0000000000000002 STEP -1
  ?? "", i
ENDFOR
? "  after:", i
?? "down to 0.5:"
FOR i = 3 TO 0.5 STEP -2
  ?? "", i
ENDFOR
? "  after:", i

* .NULL. limits and steps end the loop at once.
n = 0
FOR i = 1 TO .NULL.
  n = n + 1
ENDFOR
? "null limit:", i, n
FOR i = 1 TO 3 STEP .NULL.
  n = n + 1
ENDFOR
? "null step:", i, n

* EXIT and LOOP, also from nested blocks.
?? "exit and loop:"
FOR i = 1 TO 10
  IF i % 2 = 0
    LOOP
  ENDIF
  DO CASE
  CASE i = 9
    EXIT
  CASE i = 5
    LOOP
  ENDCASE
  ?? "", i
ENDFOR
? "  after:", i
?? "loop as the last turn:"
FOR i = 1 TO 3
  ?? "", i
  LOOP
ENDFOR
? "  after:", i

* Nested loops, the inner one on the outer counter's limit.
s = ""
FOR i = 1 TO 3
  FOR j = i TO 3
    s = s + STR(i, 1) + STR(j, 1) + " "
    IF j = 2
      LOOP
    ENDIF
  ENDFOR
  IF i = 2
    EXIT
  ENDIF
ENDFOR
? "nested:", s, i, j

* Near the end of the 64-bit range the counter turns numeric; the loop
* stops where the comparison of the numeric with the limit ends it.
n = 0
?? "top of the range:"
FOR i = 9223372036854775805 TO 9223372036854775807
  ?? "", i
  n = n + 1
  IF n = 5
    EXIT
  ENDIF
ENDFOR
? "  after:", i, n
n = 0
?? "big step past the top:"
FOR i = 9223372036854775000 TO 9223372036854775807 STEP 500
  ?? "", i
  n = n + 1
  IF n = 4
    EXIT
  ENDIF
ENDFOR
? "  after:", i, n
n = 0
?? "bottom of the range:"
FOR i = -9223372036854775806 TO -9223372036854775807 - 1 STEP -1
  ?? "", i
  n = n + 1
  IF n = 5
    EXIT
  ENDIF
ENDFOR
? "  after:", i, n
n = 0
?? "limit beyond the range:"
FOR i = 9223372036854775806 TO 9223372036854775807 * 2
  ?? "", i
  n = n + 1
  IF n = 5
    EXIT
  ENDIF
ENDFOR
? "  after:", i, n

* Counters that are not LOCAL: PRIVATE and undeclared variables.
?? "private:"
FOR p = 3 TO 1 STEP -1
  ?? "", p
ENDFOR
? "  after:", p
?? "undeclared:"
FOR q = 1 TO 3
  ?? "", q
ENDFOR
? "  after:", q
? "function counters:", sum_to(4), sum_params(2, 5), private_sum(3)
n = 0
FOR i = 1 TO 5
  bump(@i)
  n = n + 1
ENDFOR
? "by reference:", i, n
n = 10
? "reference as the counter:", count_through(@n), n
k = "text"
? "reference to a string:", count_through(@k), k

FUNCTION sum_to(m)
  LOCAL t, c
  t = 0
  FOR c = 1 TO m
    t = t + c
  ENDFOR
  RETURN t

FUNCTION sum_params(a, b)
  LOCAL t
  t = 0
  FOR a = a TO b
    t = t + a
  ENDFOR
  RETURN t

FUNCTION private_sum(m)
  PRIVATE c
  t = 0
  FOR c = m TO 1 STEP -1
    t = t + c
  ENDFOR
  RETURN t

FUNCTION bump(x)
  x = x + 1
  RETURN .T.

* The counter is a parameter passed by reference: the loop runs on the
* caller's variable.
FUNCTION count_through
  LPARAMETERS c
  LOCAL t
  t = 0
  FOR c = 1 TO 3
    t = t + c
  ENDFOR
  RETURN t

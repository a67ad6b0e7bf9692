# Hardens the GLR parser that bison writes, for lines from untrusted text.
#
# Bison's GLR engine resolves and destroys deferred derivations recursively,
# one native frame per nesting level (about 3 KB as bison writes it, 0.4 KB
# once edited below), and a line that keeps the parse split does work that
# grows with the square of its length, or faster. So that no line can
# exhaust the native stack or take unbounded time, this script edits the
# generated engine in a few places:
#   - the recursive resolvers and the stack processor check the room left on
#     the thread's stack first (YYGLR_STACK_GUARD) and fail the run when it
#     runs short;
#   - the loops that split-mode parsing repeats per token count their steps
#     (YYGLR_COUNT) against the run's work budget (checked by YYGLR_SPEND);
#   - an unresolved state destroys its derivation with a work list;
#   - the resolver's recursive frame leaves the right-hand values to a
#     frame of the user action's own.
# Both checks end the run as "memory exhausted" (result 2, error 9013); the
# macros and helpers are in src/frontend/grammar/parse_limits.h.
#
# Each edit must apply exactly once: a bison whose skeleton reads differently
# fails the build here rather than producing an unguarded parser.
#
#   cmake -DINPUT=raw.cpp -DOUTPUT=parser.cpp -P patch_parser.cmake

file(READ ${INPUT} text)

function(patch_once label from to)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "patch_parser: '${label}' not found in the generated parser")
  endif()
  string(LENGTH "${from}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${text}" ${after} -1 rest)
  string(FIND "${rest}" "${from}" again)
  if(NOT again EQUAL -1)
    message(FATAL_ERROR "patch_parser: '${label}' found more than once")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  set(text "${text}" PARENT_SCOPE)
endfunction()

# ---- stack guards -----------------------------------------------------------
# A resolver without room fails as the engine's own failures do (yynomem
# travels up through its callers, which destroy what they hold).
patch_once("yyresolveStates"
"  if (0 < yyn)
    {
      YY_ASSERT (yys->yypred);
      YYCHK (yyresolveStates (yys->yypred, yyn-1, yystackp, scanner, user, callback));"
"  if (0 < yyn)
    {
      YYGLR_STACK_GUARD ();
      YY_ASSERT (yys->yypred);
      YYCHK (yyresolveStates (yys->yypred, yyn-1, yystackp, scanner, user, callback));")

patch_once("yyresolveValue"
"  YYLTYPE *yylocp = &yys->yyloc;

  for (yypp = &yyoptionList->yynext;"
"  YYLTYPE *yylocp = &yys->yyloc;

  YYGLR_STACK_GUARD ();
  for (yypp = &yyoptionList->yynext;")

patch_once("yyprocessOneStack"
"{
  while (yystackp->yytops.yystates[yyk] != YY_NULLPTR)
    {
      yy_state_t yystate = yystackp->yytops.yystates[yyk]->yylrState;"
"{
  YYGLR_STACK_GUARD ();
  YYGLR_SPEND (1);
  while (yystackp->yytops.yystates[yyk] != YY_NULLPTR)
    {
      yy_state_t yystate = yystackp->yytops.yystates[yyk]->yylrState;
      YYGLR_COUNT ();")

# ---- frame size ---------------------------------------------------------------
# The resolver recurses once per deferred state, and its frame held the
# right-hand values of the longest rule (about 2.7 KB) although only the
# user action at the end reads them: a short program's few split lines
# touched some twenty pages of fresh stack, each a page fault. The action
# runs in a frame of its own, so a nesting level costs about 0.4 KB.
set(run_action_parameters "yySemanticOption* yyopt, int yynrhs, yyGLRStack* yystackp,
                     YYSTYPE* yyvalp, YYLTYPE *yylocp, tarvokit::Scanner* scanner, void* user, tarvokit::parse_event_callback callback")
patch_once("yyresolveAction declares the action's frame"
"static YYRESULTTAG
yyresolveAction (yySemanticOption* yyopt, yyGLRStack* yystackp,"
"static YYRESULTTAG
yyrunResolvedAction (${run_action_parameters});

static YYRESULTTAG
yyresolveAction (yySemanticOption* yyopt, yyGLRStack* yystackp,")

patch_once("yyresolveAction leaves the values"
"{
  yyGLRStackItem yyrhsVals[YYMAXRHS + YYMAXLEFT + 1];
  int yynrhs = yyrhsLength (yyopt->yyrule);"
"{
  int yynrhs = yyrhsLength (yyopt->yyrule);")

patch_once("yyresolveAction runs the action in its frame"
"      return yyflag;
    }

  yyrhsVals[YYMAXRHS + YYMAXLEFT].yystate.yypred = yyopt->yystate;"
"      return yyflag;
    }
  return yyrunResolvedAction (yyopt, yynrhs, yystackp, yyvalp, yylocp, scanner, user, callback);
}

static YYRESULTTAG __attribute__ ((noinline))
yyrunResolvedAction (${run_action_parameters})
{
  yyGLRStackItem yyrhsVals[YYMAXRHS + YYMAXLEFT + 1];
  YYRESULTTAG yyflag;
  yyrhsVals[YYMAXRHS + YYMAXLEFT].yystate.yypred = yyopt->yystate;")

# Locations are resolved only to report an ambiguity; too deep a derivation
# is located at the lookahead instead.
patch_once("yyresolveLocations"
"  if (0 < yyn1)
    {
      yyresolveLocations (yys1->yypred, yyn1 - 1, yystackp, scanner, user, callback);"
"  if (0 < yyn1 && !tarvokit::grammar::stack_room_left (scanner))
    {
      for (; 0 < yyn1; yys1 = yys1->yypred, yyn1 -= 1)
        if (!yys1->yyresolved)
          yys1->yyloc = yylloc;
      return;
    }
  if (0 < yyn1)
    {
      yyresolveLocations (yys1->yypred, yyn1 - 1, yystackp, scanner, user, callback);")

# ---- work budget --------------------------------------------------------------
patch_once("yyglrReduce merge loop"
"            while (yyp != yys && yyp != yysplit && yyp->yyposn >= yyposn)
              {"
"            while (yyp != yys && yyp != yysplit && yyp->yyposn >= yyposn)
              {
                YYGLR_COUNT ();")

patch_once("yyresolveStack"
"           yys = yys->yypred, yyn += 1)
        continue;"
"           yys = yys->yypred, yyn += 1)
        continue;
      YYGLR_SPEND (2 * yyn);")

# ---- destruction without recursion ------------------------------------------
patch_once("yydestroyGLRState"
"      if (yys->yysemantics.yyfirstVal)
        {
          yySemanticOption *yyoption = yys->yysemantics.yyfirstVal;
          yyGLRState *yyrh;
          int yyn;
          for (yyrh = yyoption->yystate, yyn = yyrhsLength (yyoption->yyrule);
               yyn > 0;
               yyrh = yyrh->yypred, yyn -= 1)
            yydestroyGLRState (yymsg, yyrh, scanner, user, callback);
        }"
"      if (yys->yysemantics.yyfirstVal)
        {
          /* The right-hand states of the first option, and of theirs in
             turn, from a work list: deferred derivations nest as deep as
             the line is long. */
          std::vector<yySemanticOption*> yywork (1, yys->yysemantics.yyfirstVal);
          while (!yywork.empty ())
            {
              yySemanticOption *yyoption = yywork.back ();
              yywork.pop_back ();
              yyGLRState *yyrh;
              int yyn;
              for (yyrh = yyoption->yystate, yyn = yyrhsLength (yyoption->yyrule);
                   yyn > 0;
                   yyrh = yyrh->yypred, yyn -= 1)
                if (yyrh->yyresolved)
                  yydestruct (yymsg, yy_accessing_symbol (yyrh->yylrState),
                              &yyrh->yysemantics.yyval, &yyrh->yyloc, scanner, user, callback);
                else if (yyrh->yysemantics.yyfirstVal)
                  yywork.push_back (yyrh->yysemantics.yyfirstVal);
            }
        }")

file(WRITE ${OUTPUT} "${text}")

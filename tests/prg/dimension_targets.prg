* DIMENSION finds its variable as a read of the name does and creates it
* as an assignment does: the frame's own LOCAL or PRIVATE, a caller's
* PRIVATE or a PUBLIC it sees, the variable a reference passes, a property;
* a new PRIVATE only when the name has no variable, and only once the array
* could be made.
LOCAL i, o, shown
PRIVATE grown
DIMENSION grown[1]
FOR i = 1 TO 3
    DIMENSION grown[ALEN(grown) + 1]
    grown[ALEN(grown)] = i
    GrowVisible(i)
ENDFOR
? "caller's private grown by both:", ALEN(grown), grown[2], grown[3], grown[6], grown[7]
? "shadowed in a callee:", Shadow(), ALEN(grown)
? "callee's own private:", OwnPrivate(), TYPE("ownonly")

LOCAL lone
lone = "text"
? "callee beside a caller's LOCAL:", NewPrivate(), TYPE("lone"), lone

PUBLIC everywhere
DIMENSION everywhere[2]
GrowPublic()
? "public grown in a callee:", ALEN(everywhere), everywhere[3]

LOCAL byref[2]
byref[1] = "kept"
GrowReference(@byref)
? "through a reference:", ALEN(byref, 1), ALEN(byref, 2), byref[1, 1]

o = CREATEOBJECT("holder")
DIMENSION o.items[4]
o.items[4] = "last"
? "property:", ALEN(o.items), o.items[1], o.items[4]

* A value that is not an array becomes an array of .F.; an object held
* only there is released after the variable holds the array.
LOCAL scalar
scalar = 5
DIMENSION scalar[2, 2]
? "scalar reshaped:", ALEN(scalar, 1), ALEN(scalar, 2), scalar[2, 2]
PRIVATE watched
watched = CREATEOBJECT("watcher")
DIMENSION watched[3]
? "object replaced:", ALEN(watched)

* Errors leave the variable as it was, or missing.
TRY
    DIMENSION neverseen[-1]
CATCH TO oops
    ? "negative size:", oops.ErrorNo, TYPE("neverseen")
ENDTRY
LOCAL nothing
nothing = .NULL.
TRY
    DIMENSION nothing[2]
CATCH TO oops
    ? ".NULL. variable:", oops.ErrorNo, ISNULL(nothing)
ENDTRY
TRY
    DIMENSION grown["x"]
CATCH TO oops
    ? "text size:", oops.ErrorNo, ALEN(grown)
ENDTRY
shown = ""
FOR i = 1 TO 3
    DIMENSION twice[i, i]
    shown = shown + LTRIM(STR(ALEN(twice))) + " "
ENDFOR
? "a new private each size:", shown, TYPE("twice[9]")

PROCEDURE GrowVisible(k)
    DIMENSION grown[ALEN(grown) + 1]
    grown[ALEN(grown)] = -k
ENDPROC

FUNCTION Shadow()
    PRIVATE grown
    DIMENSION grown[9]
    RETURN ALEN(grown)
ENDFUNC

FUNCTION OwnPrivate()
    DIMENSION ownonly[5]
    RETURN ALEN(ownonly)
ENDFUNC

FUNCTION NewPrivate()
    DIMENSION lone[3]
    RETURN ALEN(lone)
ENDFUNC

PROCEDURE GrowPublic()
    DIMENSION everywhere[3]
    everywhere[3] = "from callee"
ENDPROC

PROCEDURE GrowReference(target)
    DIMENSION target[3, 2]
ENDPROC

DEFINE CLASS holder AS Custom
    DIMENSION items[1]
ENDDEFINE

DEFINE CLASS watcher AS Custom
    PROCEDURE Destroy
        ? "destroyed while the variable holds", TYPE("watched"), ALEN(watched)
    ENDPROC
ENDDEFINE

; A DOS program that hangs, for the tests of a run whose MDRIVER never
; returns: it makes \HANG.RUN on the current drive (the sign that it runs),
; then waits on the keyboard and the timer. It ends by itself (exit 0)
; after about 90 s, so that a failing test leaves nothing running for long.
        cpu 8086
        org 100h

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, run_name
        int     21h
        jc      .wait
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
.wait:  mov     ax, 40h
        mov     es, ax
        mov     si, [es:6Ch]        ; BIOS ticks, 18.2 a second
.idle:  sti
        hlt
        mov     ah, 1               ; a key? (none comes)
        int     16h
        mov     ax, [es:6Ch]
        sub     ax, si
        cmp     ax, 90 * 182 / 10
        jb      .idle
        mov     ax, 4C00h
        int     21h

run_name db '\HANG.RUN', 0

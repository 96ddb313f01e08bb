; A DOS program that fails at once, for the tests of an MDRIVER that
; returns 255 again and again: each start appends "start" and CR LF to
; \STARTS.TXT on the current drive, then ends with 255.
        cpu 8086
        org 100h

        mov     ax, 3D01h
        mov     dx, starts
        int     21h
        jnc     .seek
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      .done
        mov     bx, ax
        jmp     .write
.seek:  mov     bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
.write: mov     ah, 40h
        mov     cx, 7
        mov     dx, line
        int     21h
        mov     ah, 3Eh
        int     21h
.done:  mov     ax, 4CFFh
        int     21h

starts  db '\STARTS.TXT', 0
line    db 'start', 13, 10

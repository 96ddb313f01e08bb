; A DOS stand-in for GT Power's mail distribution program, for the tests
; that run it in DOSBox: appends "MDIST", its command tail and CR LF to
; \MDIST.LOG on the current drive (the mail drive) and ends with 0.
        cpu 8086
        org 100h

        mov     ax, 3D01h
        mov     dx, log_name
        int     21h
        jnc     .opened
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, log_name
        int     21h
        jc      .done
        mov     bx, ax
        jmp     .write
.opened: mov    bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
.write: mov     ah, 40h
        mov     cx, 5
        mov     dx, mark
        int     21h
        mov     ah, 40h
        mov     cl, [80h]
        xor     ch, ch
        mov     dx, 81h
        int     21h
        mov     ah, 40h
        mov     cx, 2
        mov     dx, crlf
        int     21h
        mov     ah, 3Eh
        int     21h
.done:  mov     ax, 4C00h
        int     21h

log_name db '\MDIST.LOG', 0
mark     db 'MDIST'
crlf     db 13, 10

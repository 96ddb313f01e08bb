; A DOS program that writes its environment to \ENV.TXT on the current
; drive, one NAME=value and CR LF a line, and its command tail after a
; line "TAIL:", for the tests of what reaches a DOS program. Exit code 0.
        cpu 8086
        org 100h

        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, name
        int     21h
        jc      .end
        mov     bx, ax
        push    ds
        mov     ds, [2Ch]
        xor     dx, dx
.line:  mov     si, dx
        cmp     byte [si], 0
        je      .tail
.scan:  lodsb
        or      al, al
        jnz     .scan
        mov     cx, si
        sub     cx, dx
        dec     cx
        mov     ah, 40h
        int     21h
        push    dx
        push    ds
        push    cs
        pop     ds
        mov     dx, crlf
        mov     cx, 2
        mov     ah, 40h
        int     21h
        pop     ds
        pop     dx
        mov     dx, si
        jmp     .line
.tail:  pop     ds
        mov     dx, tail
        mov     cx, tail_len
        mov     ah, 40h
        int     21h
        mov     cl, [80h]
        xor     ch, ch
        mov     dx, 81h
        mov     ah, 40h
        int     21h
        mov     dx, crlf
        mov     cx, 2
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
.end:   mov     ax, 4C00h
        int     21h

name    db '\ENV.TXT', 0
tail    db 'TAIL:'
tail_len equ $ - tail
crlf    db 13, 10
